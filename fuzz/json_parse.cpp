// Parses arbitrary bytes as a JSON document. The first byte picks the mode
// (strict or lenient) and how the rest is read (whole text with encoding
// detection, or one brace block from a stream); whatever tree results is then
// written with three mixes of the settings and walked, so that a half-built
// tree after an error is exercised too. The harness's own work stays linear
// in the input, so a long run is stopped only by real faults.
#include "qjson.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr int kShallowDepth = 64;

// The depth of the deepest node (the root is 0), without recursion.
int Depth(TQJson& root) {
    int deepest = 0;
    std::vector<std::pair<TQJson*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (int i = 0; i < node->GetCount(); ++i)
            pending.emplace_back(node->GetItems(i), depth + 1);
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    StrictJson = (mode & 1) != 0;
    TQJson doc;
    try {
        if (mode & 2) {
            TBytesStream stream(TBytes(data, data + size));
            static const TTextEncoding encodings[] = {teUTF8, teAnsi, teUnicode16LE, teUnicode16BE};
            doc.ParseBlock(stream, encodings[(mode >> 2) & 3]);
        } else {
            doc.Parse(DecodeText(data, size, teAuto));
        }
    } catch (const EJsonError&) {
    }
    StrictJson = false;
    // Indented text, node paths and each container's own text grow with the
    // depth for every node; on deep trees they would make the harness
    // quadratic, so they run on shallow trees only.
    const bool shallow = Depth(doc) <= kShallowDepth;
    for (std::uint8_t bits : {0, 4 | 8, 1 | 2 | 16 | 64}) {
        if (!shallow) bits &= static_cast<std::uint8_t>(~static_cast<unsigned>(jesDoFormat));
        TJsonEncodeSettings settings;
        for (TJsonEncodeSetting s : {jesIgnoreNull, jesIgnoreDefault, jesDoFormat, jesDoEscape,
                                     jesNullAsString, jesJavaDateTime, jesWithComment})
            if (bits & static_cast<std::uint8_t>(s)) settings = settings | s;
        (void)doc.Encode(settings);
    }
    doc.ForEach(
        [shallow](TQJson* node) {
            if (shallow) (void)node->GetPath();
            if (shallow || !node->IsContainer()) (void)node->GetAsString();
            (void)node->IsDateTime();
            return true;
        },
        true);
    return 0;
}
