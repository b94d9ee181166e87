// The exit codes of the console tools: one table for sorvanta-cli and
// harlowen-cli, printed by both --help texts and kept in the README.
#pragma once

constexpr const char* TOOL_EXIT_TABLE =
    "Exit codes (sorvanta-cli and harlowen-cli):\n"
    "  0  done: the reader holds what was asked (sorvanta-cli), or ended by quit, end\n"
    "     of input or --duration (harlowen-cli)\n"
    "  1  a value the reader cannot hold or the page refuses (its message is printed);\n"
    "     nothing is written\n"
    "  2  usage: the command line, or a file it names, cannot be taken\n"
    "  3  a port will not open: the serial port (its name and the system's reason) or\n"
    "     the UDP port (in use, or not allowed)\n"
    "  4  the reader is too old for this tool\n"
    "  5  the reader does not answer within 3 s\n"
    "  6  the reader's kind has no configuration page\n"
    "  7  the profile, --device-id or --ip does not fit the reader (field and reason are\n"
    "     printed); nothing is written\n"
    "  8  read back after the write, the reader holds other values than were written\n"
    "     (the fields are printed)\n"
    "  9  a file the tool writes (--capture) cannot be created\n";
