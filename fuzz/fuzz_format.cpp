// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the filename and directory format parsers on any text, and the engine
// on what they accept: matching a name, rendering names and folder lists from tag fields.
// A rendered folder level must always be one folder name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/custom_format.h"
#include "format/format_parser.h"

namespace {

// Splits the input at the first three zero bytes: format, name, field text.
void split(std::string_view in, std::string& a, std::string& b, std::string& c) {
    // Without a zero byte p is npos, and substr then takes the whole input as the format; the
    // other two strings stay as the caller passed them, which is empty here.
    size_t p = in.find('\0');
    a = std::string(in.substr(0, p));
    if (p == std::string_view::npos)
        return;
    in.remove_prefix(p + 1);
    p = in.find('\0');
    b = std::string(in.substr(0, p));
    if (p == std::string_view::npos)
        return;
    // Everything after the second zero byte belongs to the field text, further zero bytes
    // included.
    c = std::string(in.substr(p + 1));
}

// Levels with a literal text are exempt; only names made from placeholders are checked. An empty
// name passes.
void checkLevel(const std::string& name, const tavrin::CFormatPattern& level) {
    if (!level.literal.empty())
        return;
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        __builtin_trap();
}

} // namespace

// A broken rule ends in __builtin_trap, which libFuzzer records as a crash together with the
// input. Text that a parser rejects is a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrin;
    std::string format, name, text;
    split(std::string_view(reinterpret_cast<const char*>(data), size), format, name, text);
    NullNotifier n;

    CFormatParser fp(format, n);
    if (fp.Parse()) {
        // Separators stand only between placeholders: three placeholders must come with exactly
        // two separators.
        if (fp.result.placeholders.empty() ||
            fp.result.separators.size() + 1 != fp.result.placeholders.size())
            __builtin_trap();
        std::vector<std::string> out;
        CCustomFormat::MatchName(name, fp.result, out);
        // An empty result is accepted as no match; otherwise there must be one text per
        // placeholder.
        if (!out.empty() && out.size() != fp.result.placeholders.size())
            __builtin_trap();
        CCustomFormat engine(n);
        engine.nameFormat = fp.result;
        Id3v1Fields f1;
        // The ID3v1 fields take the third part of the input and the ID3v2 fields the second, so
        // both reach the renderers.
        f1.artist = f1.title = f1.album = f1.year = f1.comment = f1.track = f1.genre = text;
        Id3v2Fields f2;
        f2.artist = f2.title = f2.album = f2.year = f2.comment = f2.track = f2.genre = name;
        std::string r1 = engine.RenderFileNameV1(f1, true, "0", "0");
        std::string r2 = engine.RenderFileNameV2(f2, size % 2 == 0, text, name);
        (void)StripIllegalCharacters(r1);
        (void)StripIllegalCharacters(r2);
    }

    // The same text goes to the second parser whether or not the first accepted it.
    CDirectoryFormatParser dp(format, n);
    if (dp.Parse()) {
        const CDirectoryFormat& d = dp.result;
        if (d.root.empty() || d.root.back() != '/')
            __builtin_trap();
        CCustomFormat engine(n);
        engine.dirFormat = d;
        // Name and text may be empty or contain slashes themselves, so the number of folders in
        // this path need not fit the format.
        engine.SplitFolders("/" + name + "/" + text + "/x.mp3");
        Id3v1Fields f1;
        f1.artist = f1.title = f1.album = f1.year = f1.comment = f1.track = f1.genre = text;
        Id3v2Fields f2;
        f2.artist = f2.title = f2.album = f2.year = f2.comment = f2.track = f2.genre = name;
        std::vector<std::string> list1, list2;
        engine.BuildFolderListV1(list1, d, f1, "/in/x.mp3", true, "0", "");
        engine.BuildFolderListV2(list2, d, f2, "/in/x.mp3", false, "0", "");
        // The rendered levels are the last entries of the list, after the folders of the root.
        // With five entries and two levels, rootParts is 3 and entries 3 and 4 are checked. The
        // offset from list1 serves list2 as well, since both are built from the same format and
        // source path.
        size_t rootParts = list1.size() - d.levels.size();
        for (size_t i = 0; i < d.levels.size(); ++i) {
            checkLevel(list1[rootParts + i], d.levels[i]);
            checkLevel(list2[rootParts + i], d.levels[i]);
        }
    }
    return 0;
}
