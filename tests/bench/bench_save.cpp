// Save file speed: encoding and decoding a mid-game tree (three houses of four rooms of fifteen steps),
// and in the same run .NET's BinaryFormatter under Mono on the same tree, for comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "shell/SaveCodec.h"
#include "shell/SaveJson.h"
#include "tests/support/MonoPeer.h"
#include "tests/support/SaveFixtures.h"

namespace {

void BM_SaveEncode(benchmark::State& state) {
    const SaveData tree = fixtures::MidGameTree();
    std::string out;
    for (auto _ : state) {
        EncodeSaveInto(out, tree);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_SaveEncode)->Unit(benchmark::kMicrosecond);

void BM_SaveDecode(benchmark::State& state) {
    const std::string bytes = EncodeSave(fixtures::MidGameTree());
    for (auto _ : state) {
        SaveData back = DecodeSave(bytes);
        benchmark::DoNotOptimize(back);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveDecode)->Unit(benchmark::kMicrosecond);

// One run of the C# benchmark (it times many operations itself); its per-operation times are the counters.
void BM_MonoBinaryFormatter(benchmark::State& state) {
    auto& peer = fixtures::MonoPeer::Get();
    if (!peer.Available()) {
        state.SkipWithError((peer.SkipReason() + peer.BuildError()).c_str());
        return;
    }
    const auto json = peer.Folder() / "midgame.json";
    std::ofstream(json, std::ios::binary) << ToJson(fixtures::MidGameTree()).dump();
    double encode = 0, decode = 0, bytes = 0;
    for (auto _ : state) {
        std::string out, err;
        if (peer.Run("bench " + fixtures::MonoPeer::Quote(json.string()) + " 2000", &out, &err) != 0 ||
            std::sscanf(out.c_str(), "encode_us=%lf decode_us=%lf bytes=%lf", &encode, &decode, &bytes) !=
                3) {
            state.SkipWithError(("the Mono benchmark failed: " + err).c_str());
            return;
        }
    }
    state.counters["mono_encode_us"] = encode;
    state.counters["mono_decode_us"] = decode;
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_MonoBinaryFormatter)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
