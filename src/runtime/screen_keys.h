#pragma once
// The SDL key codes of the player's keys, for the screen files (screen_sdl1.cpp,
// screen_sdl2_win32.cpp): SDL 1.2 and SDL 2 give our keys the same names but not the same
// values, so each screen compiles this table with the SDL it is built on.

#include "runtime/player_controls.h"

#include <SDL.h>

#include <vector>

// Appends what the key of SDL code sym asks for, if anything, with the modifiers mod held down.
inline void addKeyCommand(int sym, int mod, std::vector<PlayerCommand>& commands)
{
    static const struct {
        int sym;
        PlayerKey key;
    } CODES[] = {
        {SDLK_ESCAPE, PlayerKey::Escape}, {SDLK_q, PlayerKey::Q},
        {SDLK_SPACE, PlayerKey::Space},   {SDLK_p, PlayerKey::P},
        {SDLK_LEFT, PlayerKey::Left},     {SDLK_RIGHT, PlayerKey::Right},
        {SDLK_DOWN, PlayerKey::Down},     {SDLK_UP, PlayerKey::Up},
        {SDLK_HOME, PlayerKey::Home},     {SDLK_f, PlayerKey::F},
        {SDLK_RETURN, PlayerKey::Return}, {SDLK_KP_ENTER, PlayerKey::KeypadEnter},
    };
    for (const auto& code : CODES)
        if (code.sym == sym) {
            PlayerCommand command{};
            if (keyCommand(code.key, (mod & KMOD_ALT) != 0, command))
                commands.push_back(command);
            return;
        }
}
