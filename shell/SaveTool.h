#pragma once
// The save tool for players and support: `swapnest --dump-save FILE` prints a save file as JSON and
// `swapnest --write-save JSON FILE` writes a save file from such JSON. Both return the process exit code
// and explain bad input on stderr.
#include <iosfwd>
#include <string>

// Prints the save tree of `file` as JSON on `out`; 0 on success, 1 when the file cannot be read or is no
// save.
int DumpSaveCommand(const std::string& file, std::ostream& out, std::ostream& err);
int DumpSaveCommand(const std::string& file);
// Writes `saveFile` from the JSON in `jsonFile` (the form DumpSaveCommand prints, every field present);
// 0 on success, 1 on bad input or a failed write. An existing file is replaced only by a complete one.
int WriteSaveCommand(const std::string& jsonFile, const std::string& saveFile, std::ostream& err);
int WriteSaveCommand(const std::string& jsonFile, const std::string& saveFile);
