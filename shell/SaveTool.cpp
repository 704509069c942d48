/*
 * Converts between save files and readable JSON for the command line. Dumping decodes the file and
 * prints the tree in the tool form; writing parses that form strictly, encodes it and replaces the
 * target file. The overloads without streams bind the standard ones, and the others let a caller
 * capture the output.
 */
#include "shell/SaveTool.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/store/AtomicFile.h"
#include "shell/SaveCodec.h"
#include "shell/SaveJson.h"

int DumpSaveCommand(const std::string& file, std::ostream& out, std::ostream& err) {
    auto bytes = engine::ReadFile(file);
    if (!bytes) {
        err << "swapnest: cannot open save file " << file << "\n";
        return 1;
    }
    try {
        std::vector<std::string> notes;
        const SaveData data = DecodeSave(*bytes, &notes);
        // Decoder notes go to the error stream so that the output stays pure JSON and can be fed
        // back to WriteSaveCommand.
        for (const std::string& n : notes) err << "swapnest: note: " << n << "\n";
        out << ToJson(data).dump(2) << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "swapnest: " << file << " is not a readable save file: " << e.what() << "\n";
        return 1;
    }
}

int DumpSaveCommand(const std::string& file) {
    return DumpSaveCommand(file, std::cout, std::cerr);
}

int WriteSaveCommand(const std::string& jsonFile, const std::string& saveFile, std::ostream& err) {
    auto text = engine::ReadFile(jsonFile);
    if (!text) {
        err << "swapnest: cannot open " << jsonFile << "\n";
        return 1;
    }
    SaveData data;
    try {
        // Parsing and the shape check finish before the save file is touched, so bad JSON leaves
        // an existing save unchanged.
        data = SaveFromJson(nlohmann::ordered_json::parse(*text));
    } catch (const nlohmann::json::exception& e) {
        err << "swapnest: " << jsonFile << " is not valid JSON: " << e.what() << "\n";
        return 1;
    } catch (const SaveDataError& e) {
        err << "swapnest: " << jsonFile << " is not a save tree: " << e.what() << "\n";
        return 1;
    }
    std::string error;
    if (!engine::WriteFileAtomic(saveFile, EncodeSave(data), &error)) {
        err << "swapnest: cannot write " << saveFile << ": " << error << "\n";
        return 1;
    }
    return 0;
}

int WriteSaveCommand(const std::string& jsonFile, const std::string& saveFile) {
    return WriteSaveCommand(jsonFile, saveFile, std::cerr);
}
