// Fuzzes the save file reader: any input must either be rejected with an error or read into a graph that
// the writer reproduces exactly; a stream that reads as a save tree must survive encoding and the JSON of
// the save tool unchanged.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/nrbf/Nrbf.h"
#include "shell/SaveCodec.h"
#include "shell/SaveJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    engine::nrbf::Graph graph;
    bool read = true;
    try {
        engine::nrbf::ReadInto(graph, input);
    } catch (const engine::nrbf::Error&) {
        read = false;
    }
    if (read) {
        const std::string once = engine::nrbf::Write(graph);
        const std::string twice = engine::nrbf::Write(engine::nrbf::Read(once));
        if (once != twice) std::abort();
    }

    SaveData tree;
    try {
        tree = DecodeSave(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const engine::nrbf::Error&) {
        return 0;
    } catch (const SaveDataError&) {
        return 0;
    }
    if (DecodeSave(EncodeSave(tree)) != tree) std::abort();
    if (SaveFromJson(nlohmann::ordered_json::parse(ToJson(tree).dump())) != tree) std::abort();
    return 0;
}
