// skinpack <manifest> <output stream>
//
// Reads the skin manifest, checks every picture against the invariants the
// manifest states for it, and writes the form stream the program reads,
// laid out exactly so:
//
//   "TPF0"
//   TZuSkinResDM "ZuSkinResDM": OldCreateOrder = False, Height = 265 (Int16),
//     Width = 313 (Int16)
//     TZuSkinImageList "ZuSkinImageListMain": Bitmaps = collection of one item
//       per picture, in manifest order, without order numbers; Left = 136
//       (Int16), Top = 88 (Int8); no children
//   each item: ResID (vaString, or vaWString for a name beyond ASCII),
//     Bitmap.DrawMode = dmBlend (only for blended pictures),
//     Bitmap.ResamplerClassName = "TNearestResampler", Bitmap.Data (vaBinary:
//     int32 width, int32 height, then B, G, R, A per pixel, rows from the top,
//     colour not premultiplied)
//
// The manifest is UTF-8 text; "#" starts a comment line. Each picture is one
// line of seven tab-separated fields:
//   order  name  file  mode  size  frames  checks
// order: 1, 2, 3, ... in sequence; name: the picture name; file: a PNG beside
// the manifest; mode: "blend" or "opaque"; size: WxH; frames: N (side by
// side) or Nv (stacked), dividing the size evenly; checks: "-" or a comma
// list of
//   binary-alpha  every alpha is 0 or 255
//   clear-right   the rightmost column of every frame is fully transparent
//   tile-x        the first and last columns are equal (the picture tiles)
// An "opaque" picture must have alpha 255 everywhere. Names must be unique
// (trimmed, ASCII case ignored, as the store compares them).
//
// Any violation is reported with the manifest line and the build stops.
#include "RtlFileStream.h"
#include "RtlFormStream.h"
#include "RtlPngReader.h"
#include "RtlString.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TEntry {
    int Line = 0;
    std::string Name;
    std::string File;
    bool Blend = true;
    int Width = 0, Height = 0;
    int Frames = 1;
    bool Stacked = false;
    std::set<std::string> Checks;
};

[[noreturn]] void Fail(int line, const std::string& what) {
    throw std::runtime_error("manifest line " + std::to_string(line) + ": " + what);
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

int ParseInt(int line, const std::string& s) {
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos)
        Fail(line, "not a number: \"" + s + "\"");
    return std::stoi(s);
}

std::vector<TEntry> ReadManifest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<TEntry> entries;
    std::set<String> keys;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        const auto f = Split(text, '\t');
        if (f.size() != 7) Fail(line, "expected 7 tab-separated fields");
        TEntry e;
        e.Line = line;
        if (ParseInt(line, f[0]) != int(entries.size()) + 1)
            Fail(line, "order " + f[0] + " out of sequence");
        e.Name = f[1];
        if (e.Name.empty() || e.Name.size() > 255) Fail(line, "bad name");
        const String key = UpperCase(Trim(Utf8ToString(e.Name)));
        if (!keys.insert(key).second) Fail(line, "duplicate name " + e.Name);
        e.File = f[2];
        if (f[3] == "blend")
            e.Blend = true;
        else if (f[3] == "opaque")
            e.Blend = false;
        else
            Fail(line, "mode must be blend or opaque");
        const auto size = Split(f[4], 'x');
        if (size.size() != 2) Fail(line, "size must be WxH");
        e.Width = ParseInt(line, size[0]);
        e.Height = ParseInt(line, size[1]);
        std::string frames = f[5];
        if (!frames.empty() && frames.back() == 'v') {
            e.Stacked = true;
            frames.pop_back();
        }
        e.Frames = ParseInt(line, frames);
        if (e.Frames < 1 || (e.Stacked ? e.Height : e.Width) % e.Frames != 0)
            Fail(line, "frames do not divide the picture evenly");
        if (f[6] != "-")
            for (const auto& c : Split(f[6], ',')) {
                if (c != "binary-alpha" && c != "clear-right" && c != "tile-x")
                    Fail(line, "unknown check " + c);
                e.Checks.insert(c);
            }
        entries.push_back(std::move(e));
    }
    if (entries.empty()) throw std::runtime_error("the manifest lists no pictures");
    return entries;
}

void Validate(const TEntry& e, const TDecodedPicture& p) {
    if (p.Width != e.Width || p.Height != e.Height)
        Fail(e.Line, e.File + " is " + std::to_string(p.Width) + "x" + std::to_string(p.Height) +
                         ", the manifest says " + std::to_string(e.Width) + "x" +
                         std::to_string(e.Height));
    auto at = [&](int x, int y) { return p.Pixels[std::size_t(y) * p.Width + x]; };
    auto where = [&](int x, int y) {
        return e.File + " pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    };
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const std::uint32_t a = at(x, y) >> 24;
            if (!e.Blend && a != 255) Fail(e.Line, where(x, y) + " is not opaque");
            if (e.Checks.count("binary-alpha") && a != 0 && a != 255)
                Fail(e.Line, where(x, y) + " has partial alpha " + std::to_string(a));
        }
    if (e.Checks.count("clear-right")) {
        if (e.Stacked) Fail(e.Line, "clear-right needs frames side by side");
        const int fw = e.Width / e.Frames;
        for (int f = 0; f < e.Frames; ++f)
            for (int y = 0; y < p.Height; ++y)
                if (at(f * fw + fw - 1, y) >> 24)
                    Fail(e.Line, where(f * fw + fw - 1, y) + " should be transparent");
    }
    if (e.Checks.count("tile-x"))
        for (int y = 0; y < p.Height; ++y)
            if (at(0, y) != at(p.Width - 1, y))
                Fail(e.Line, where(0, y) + " differs from the last column: it does not tile");
}

TFormCollectionItem PackItem(const TEntry& e, const TDecodedPicture& p) {
    TFormCollectionItem item;
    const String name = Utf8ToString(e.Name);
    bool ascii = true;
    for (char16_t c : name)
        ascii = ascii && c < 0x80;
    item.Properties.push_back({u"ResID", TFormValue::Text(name, ascii ? vaString : vaWString)});
    if (e.Blend) item.Properties.push_back({u"Bitmap.DrawMode", TFormValue::Ident(u"dmBlend")});
    item.Properties.push_back(
        {u"Bitmap.ResamplerClassName", TFormValue::Text(u"TNearestResampler", vaString)});
    TBytes data(8 + p.Pixels.size() * 4);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, static_cast<std::uint32_t>(p.Width));
    put32(4, static_cast<std::uint32_t>(p.Height));
    for (std::size_t i = 0; i < p.Pixels.size(); ++i)
        put32(8 + 4 * i, p.Pixels[i]);
    item.Properties.push_back({u"Bitmap.Data", TFormValue::Binary(std::move(data))});
    return item;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: skinpack <manifest> <output stream>\n");
        return 2;
    }
    try {
        const std::string manifest = argv[1];
        const std::string folder = manifest.substr(0, manifest.find_last_of('/') + 1);
        const std::vector<TEntry> entries = ReadManifest(manifest);
        std::vector<TFormCollectionItem> items;
        for (const TEntry& e : entries) {
            TPngPicture png;
            try {
                const TBytes bytes = LoadFileBytes(Utf8ToString(folder + e.File));
                png = DecodePng(bytes.data(), bytes.size());
            } catch (const Exception& x) {
                Fail(e.Line, e.File + ": " + x.what());
            }
            Validate(e, png.Picture);
            items.push_back(PackItem(e, png.Picture));
        }

        TFormObject list(u"TZuSkinImageList", u"ZuSkinImageListMain");
        list.Properties.push_back({u"Bitmaps", TFormValue::Collection(std::move(items))});
        list.Properties.push_back({u"Left", TFormValue::Integer(136, vaInt16)});
        list.Properties.push_back({u"Top", TFormValue::Integer(88, vaInt8)});
        TFormObject root(u"TZuSkinResDM", u"ZuSkinResDM");
        root.Properties.push_back({u"OldCreateOrder", TFormValue::Boolean(false)});
        root.Properties.push_back({u"Height", TFormValue::Integer(265, vaInt16)});
        root.Properties.push_back({u"Width", TFormValue::Integer(313, vaInt16)});
        root.Children.push_back(std::move(list));

        // Written beside the target, then renamed over it, so a failed run
        // never leaves half a stream for the build to link.
        const std::string out = argv[2];
        const std::string temp = out + ".tmp";
        {
            TFileStream stream(Utf8ToString(temp), fmCreate);
            WriteFormStream(stream, root);
        }
        if (std::rename(temp.c_str(), out.c_str()) != 0)
            throw std::runtime_error("cannot write " + out);
        std::printf("skinpack: %zu pictures -> %s\n", entries.size(), out.c_str());
        return 0;
    } catch (const std::exception& x) {
        std::fprintf(stderr, "skinpack: %s\n", x.what());
        return 1;
    }
}
