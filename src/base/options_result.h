#pragma once
// What reading a program's command line comes to, the same for the player and vook-capture.

enum class OptionsResult {
    Run,   // the options are good: go on
    Help,  // --help was asked for: print the help, exit 0
    Error, // the message says what is wrong: exit 2
};
