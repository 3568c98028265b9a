#pragma once
// The text of the repository's CREDITS file (who made what, and with which tools), built into
// the program when it is compiled; vook-demo --credits prints it.

const char* creditsText();
