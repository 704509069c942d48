// swapnest-preview: draws a list of SVG files into one contact-sheet PNG, rasterised by SDL_image at
// the size the board uses, so an artist sees exactly what the game will show (nanosvg's quirks included).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/Fonts.h"
#include "engine/util/Parse.h"

namespace {

// Settings for one run; a default stands unless its option is given. The cell size is that of the
// picture alone, without padding or label, and background is packed as 0xRRGGBB with no alpha.
struct Options {
    int cellW = 80;
    int cellH = 80;
    int columns = 8;
    Uint32 background = 0xFFF4DE;  // the cream of the board
    bool labels = true;
    std::string output = "preview.png";
    std::vector<std::string> files;
};

void PrintUsage() {
    std::printf(
        "usage: swapnest-preview [options] -o sheet.png file.svg...\n"
        "  --size N | WxH   raster size of each picture (default 80)\n"
        "  --cols N         pictures per row (default 8)\n"
        "  --bg RRGGBB      sheet colour (default FFF4DE, the board cream)\n"
        "  --no-labels      number the pictures only (the index is printed to stdout)\n");
}

// Returns false when a value is malformed or no picture is named; main then prints the usage and
// exits with 2. Options and files may be mixed in any order, and a later option overrides an
// earlier one.
bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i onto the value so the loop doesn't read it again as a file. At the end of the
        // arguments it yields an empty string and leaves i alone.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--help" || a == "-h") {
            PrintUsage();
            std::exit(0);
        } else if (a == "--size") {
            const std::string v = next();
            const size_t x = v.find('x');
            // "80" sets both sides to 80, while "120x60" is split at the x into width 120 and
            // height 60.
            if (x == std::string::npos) {
                if (!engine::ParseWhole(v, o.cellW)) return false;
                o.cellH = o.cellW;
            } else if (!engine::ParseWhole(v.substr(0, x), o.cellW) || !engine::ParseWhole(v.substr(x + 1), o.cellH)) {
                return false;
            }
        } else if (a == "--cols") {
            if (!engine::ParseWhole(next(), o.columns) || o.columns < 1) return false;
        } else if (a == "--bg") {
            const std::string v = next();
            auto r = std::from_chars(v.data(), v.data() + v.size(), o.background, 16);
            // from_chars stops quietly at the first bad character, so "12345G" would pass as 12345
            // without the end check. The length check refuses short forms such as "FFF".
            if (v.size() != 6 || r.ec != std::errc() || r.ptr != v.data() + v.size()) return false;
        } else if (a == "--no-labels") {
            o.labels = false;
        } else if (a == "-o") {
            o.output = next();
            if (o.output.empty()) return false;
        } else {
            // The order here fixes each picture's number and its place on the sheet.
            o.files.push_back(a);
        }
    }
    // Sizes are checked once here, after all options, so zero and negative numbers are refused for
    // either form of --size. main relies on at least one file when it divides by the column count.
    return !o.files.empty() && o.cellW > 0 && o.cellH > 0;
}

// Turns "art/bed.svg" into "bed". The ending is matched in lower case only, and a file called just
// ".svg" keeps its name.
std::string BaseName(const std::string& p) {
    size_t s = p.find_last_of('/');
    std::string b = s == std::string::npos ? p : p.substr(s + 1);
    if (b.size() > 4 && b.compare(b.size() - 4, 4, ".svg") == 0) b.resize(b.size() - 4);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        PrintUsage();
        return 2;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "TTF_Init: %s\n", TTF_GetError());
        return 1;
    }
    TTF_Font* font = nullptr;
    if (o.labels) {
        if (auto face = engine::FindFontFamily("DejaVu Sans", false))
            font = TTF_OpenFontIndex(face->file.c_str(), 10, face->index);
        // A missing font costs the labels, not the sheet. This must be settled before labelH is
        // computed, so that no empty label strip is reserved.
        if (!font) o.labels = false;
    }
    const int labelH = o.labels ? 14 : 0;
    const int pad = 6;
    const int n = static_cast<int>(o.files.size());
    // Fewer files than columns narrows the sheet rather than leaving blank columns. Ten files with
    // the defaults give 8 columns and (10 + 7) / 8 = 2 rows; with labels, cells are 92 by 106 and
    // the sheet is 736 by 212.
    const int cols = std::min(o.columns, n);
    const int rows = (n + cols - 1) / cols;
    const int cw = o.cellW + 2 * pad, ch = o.cellH + 2 * pad + labelH;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, cols * cw, rows * ch, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!sheet) {
        std::fprintf(stderr, "sheet: %s\n", SDL_GetError());
        return 1;
    }
    const Uint32 bg = o.background;
    SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, (bg >> 16) & 255, (bg >> 8) & 255, bg & 255));
    int failures = 0;
    for (int i = 0; i < n; ++i) {
        const int x = (i % cols) * cw, y = (i / cols) * ch;
        // A faint frame shows the cell the picture was asked to fill.
        SDL_Rect frame{x + pad - 1, y + pad - 1, o.cellW + 2, o.cellH + 2};
        SDL_FillRect(sheet, &frame, SDL_MapRGB(sheet->format, 0xE8, 0xD8, 0xBC));
        SDL_Rect inner{x + pad, y + pad, o.cellW, o.cellH};
        // Covers all but the outer pixel of the rectangle just filled, which leaves a one pixel
        // outline.
        SDL_FillRect(sheet, &inner, SDL_MapRGB(sheet->format, (bg >> 16) & 255, (bg >> 8) & 255, bg & 255));
        SDL_RWops* rw = SDL_RWFromFile(o.files[i].c_str(), "rb");
        SDL_Surface* pic = rw ? IMG_LoadSizedSVG_RW(rw, o.cellW, o.cellH) : nullptr;
        // The SVG loader leaves the stream open, so it is closed here whether or not the picture
        // loaded.
        if (rw) SDL_RWclose(rw);
        if (!pic) {
            std::fprintf(stderr, "%s: %s\n", o.files[i].c_str(), IMG_GetError());
            // A bad file leaves its framed cell empty and the loop goes on, so the other pictures
            // keep their places.
            ++failures;
        } else {
            SDL_SetSurfaceBlendMode(pic, SDL_BLENDMODE_BLEND);
            // Centres a picture that doesn't fill its cell: one of 80 by 40 in an 80 by 80 cell
            // moves down by 20.
            SDL_Rect dst{x + pad + (o.cellW - pic->w) / 2, y + pad + (o.cellH - pic->h) / 2, pic->w, pic->h};
            SDL_BlitSurface(pic, nullptr, sheet, &dst);
            SDL_FreeSurface(pic);
        }
        std::string label = std::to_string(i) + " " + BaseName(o.files[i]);
        // Printed for failed pictures too, and with or without labels, so any cell can be traced
        // to its full path.
        std::printf("%d\t%s\n", i, o.files[i].c_str());
        if (o.labels) {
            SDL_Surface* t = TTF_RenderUTF8_Blended(font, label.c_str(), SDL_Color{60, 40, 20, 255});
            if (t) {
                // Cuts a long name at the cell's right edge; the text starts 2 pixels in, hence cw
                // - 2. Otherwise it would run into the next cell.
                SDL_Rect src{0, 0, std::min(t->w, cw - 2), t->h};
                SDL_Rect dst{x + 2, y + pad * 2 + o.cellH, src.w, src.h};
                SDL_BlitSurface(t, &src, sheet, &dst);
                SDL_FreeSurface(t);
            }
        }
    }
    // The sheet is written even if some pictures failed; the exit code at the end still reports
    // them.
    if (IMG_SavePNG(sheet, o.output.c_str()) != 0) {
        std::fprintf(stderr, "%s: %s\n", o.output.c_str(), IMG_GetError());
        return 1;
    }
    SDL_FreeSurface(sheet);
    // The font has to be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    if (font) TTF_CloseFont(font);
    TTF_Quit();
    return failures == 0 ? 0 : 1;
}
