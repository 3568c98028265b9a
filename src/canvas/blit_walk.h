#pragma once
// The sampling walk of blitScaled, shared by its fast forms: which source column (or row) each
// destination step reads.

#include <cstdint>
#include <vector>

// The float step of a walk mapping sourceSize pixels onto size: float(sourceSize / size).
float blitStep(std::int32_t sourceSize, std::int32_t size);

// out[k - first] = the source index destination step k reads, for k in [first, end): trunc of
// the float sum of k steps, rounded after every addition, or -1 where that sum has reached
// sourceSize. The sum never decreases, so the -1 entries come last.
void sourceIndices(float step, std::int32_t sourceSize, std::int64_t first, std::int64_t end,
                   std::vector<std::int32_t>& out);
