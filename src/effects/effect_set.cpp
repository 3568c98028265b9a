/*
 * Keeps the shared set in a function-local static, whose initialisation is thread-safe.
 */
#include "effects/effect_set.h"

EffectSet& effects()
{
    static EffectSet instances;
    return instances;
}
