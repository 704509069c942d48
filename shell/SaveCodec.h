#pragma once
// The save file's form: the SaveData tree as a BinaryFormatter (MS-NRBF) stream, in the shapes the .NET
// class library gives its records, lists and dictionaries, so that saves move between this build and the
// game's other builds. Reading matches classes and members by name only: library names are ignored, a
// member a file lacks keeps its constructed value, and nothing is built but the known records.
#include <string>
#include <string_view>
#include <vector>

#include "shell/SaveData.h"

// The library the game's records belong to, written into every save.
inline constexpr std::string_view kSaveLibrary =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Encodes the whole tree. Deterministic: the same tree always gives the same bytes.
std::string EncodeSave(const SaveData& data);
// Same, into `out` (its capacity is reused).
void EncodeSaveInto(std::string& out, const SaveData& data);

// Decodes a save file. Throws engine::nrbf::Error for a malformed stream and SaveDataError for a stream
// whose tree is not a SaveData. Tolerated differences (a missing member, a member this build does not
// know, a null list) are described in `notes` when it is given.
SaveData DecodeSave(std::string_view bytes, std::vector<std::string>* notes = nullptr);
