#pragma once
// The .NET BinaryFormatter peer (tests/shell/mono/SaveInterop.cs under Mono), compiled once per process
// into a temporary folder. Used by the save interop tests and the save benchmark.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fixtures {

class MonoPeer {
  public:
    // The peer of this process; check Available() before use.
    static MonoPeer& Get() {
        static MonoPeer peer;
        return peer;
    }
    // False when mcs or mono is not installed (SkipReason says which) or the peer failed to build
    // (BuildError says why).
    bool Available() const { return built_; }
    const std::string& SkipReason() const { return skip_; }
    const std::string& BuildError() const { return buildError_; }
    const std::filesystem::path& Folder() const { return dir_; }

    // Runs the peer with `args` (already shell-quoted); stdout goes to `out`, stderr to `err`. Returns
    // the exit code.
    int Run(const std::string& args, std::string* out, std::string* err = nullptr) const {
        const std::filesystem::path o = dir_ / "stdout.txt", e = dir_ / "stderr.txt";
        const std::string cmd = Quote(mono_) + " " + Quote((dir_ / "Assembly-CSharp.exe").string()) + " " +
                                args + " >" + Quote(o.string()) + " 2>" + Quote(e.string());
        const int rc = std::system(cmd.c_str());
        if (out) *out = Slurp(o);
        if (err) *err = Slurp(e);
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    static std::string Quote(const std::string& s) {
        std::string q = "'";
        for (char c : s) {
            if (c == '\'')
                q += "'\\''";
            else
                q += c;
        }
        return q + "'";
    }
    static std::string Slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

  private:
    MonoPeer() {
        const std::string mcs = FindTool("mcs"), mono = FindTool("mono");
        if (mcs.empty() || mono.empty()) {
            skip_ = std::string("the .NET peer needs Mono (") + (mcs.empty() ? "mcs " : "") +
                    (mono.empty() ? "mono " : "") +
                    "not found; tools/setup.sh --tests installs mono-mcs and mono-runtime)";
            return;
        }
        mono_ = mono;
        dir_ = std::filesystem::temp_directory_path() / ("swapnest-mono-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const std::string src = std::string(SWAPNEST_SOURCE_DIR) + "/tests/shell/mono/SaveInterop.cs";
        const std::filesystem::path log = dir_ / "mcs.txt";
        const std::string cmd = Quote(mcs) +
                                " -nologo -optimize+ -out:" + Quote((dir_ / "Assembly-CSharp.exe").string()) +
                                " " + Quote(src) + " >" + Quote(log.string()) + " 2>&1";
        if (std::system(cmd.c_str()) != 0) {
            buildError_ = "mcs failed: " + Slurp(log);
            return;
        }
        built_ = true;
    }
    ~MonoPeer() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    static std::string FindTool(const char* name) {
        const char* path = std::getenv("PATH");
        std::stringstream ss(path ? path : "/usr/bin:/bin");
        std::string dir;
        while (std::getline(ss, dir, ':')) {
            const std::filesystem::path p = std::filesystem::path(dir.empty() ? "." : dir) / name;
            if (::access(p.c_str(), X_OK) == 0) return p.string();
        }
        return {};
    }

    bool built_ = false;
    std::string skip_, buildError_, mono_;
    std::filesystem::path dir_;
};

}  // namespace fixtures
