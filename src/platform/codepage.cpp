// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codepage.h"
#include "platform/ascii.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

#include <memory>
#include <mutex>

namespace tavrin {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The UTF-8 of each byte of a single-byte code page (undefined bytes: "?").
struct ByteTable {
    char utf8[256][4];
    uint8_t length[256];
    bool defined[256]; // false: the byte has no character ("?" above)
};

std::unique_ptr<ByteTable> makeByteTable(iconv_t decode);

// Runs `cd` over the whole of `in` from its initial state and flushes it; false when it stops
// (errno tells why).
bool convertWhole(iconv_t cd, std::string_view in, std::string& out) {
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buf[64];
    char* inp = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outp = buf;
    size_t outLeft = sizeof buf;
    const bool ok = ::iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) &&
                    ::iconv(cd, nullptr, nullptr, &outp, &outLeft) != static_cast<size_t>(-1);
    out.assign(buf, static_cast<size_t>(outp - buf));
    return ok;
}

// A single-byte code page: every byte alone decodes to a character (or is undefined: EILSEQ,
// never the start of a longer sequence), and that character encodes to one byte again.
bool isSingleByte(iconv_t decode, iconv_t encode) {
    bool any = false;
    for (int b = 0; b < 256; ++b) {
        std::string text;
        if (!convertWhole(decode, std::string(1, static_cast<char>(b)), text)) {
            if (errno == EILSEQ)
                continue;
            return false;
        }
        std::string back;
        if (text.empty() || !convertWhole(encode, text, back) || back.size() != 1)
            return false;
        any = true;
    }
    ::iconv(decode, nullptr, nullptr, nullptr, nullptr);
    ::iconv(encode, nullptr, nullptr, nullptr, nullptr);
    return any;
}

// The two converters of the selected code page, opened once and closed at exit.
struct Converters {
    std::string name;
    iconv_t decode = kNoConverter; // code page -> UTF-8
    iconv_t encode = kNoConverter; // UTF-8 -> code page
    // Decoding through a table, made with iconv when the page is opened; none for a code page
    // whose bytes do not each stand alone for one character (multi-byte, stateful).
    std::unique_ptr<ByteTable> table;
    // An iconv converter keeps state while it runs: one text at a time goes through it (a
    // load reads files on several threads).
    std::mutex running;

    Converters() { open("WINDOWS-1252"); }
    ~Converters() { close(); }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    bool open(const std::string& codePage) {
        if (codePage.empty()) // iconv would take the locale's charset
            return false;
        iconv_t dec = ::iconv_open("UTF-8", codePage.c_str());
        if (dec == kNoConverter)
            return false;
        iconv_t enc = ::iconv_open(codePage.c_str(), "UTF-8");
        if (enc == kNoConverter) {
            ::iconv_close(dec);
            return false;
        }
        if (!isSingleByte(dec, enc)) {
            ::iconv_close(dec);
            ::iconv_close(enc);
            return false;
        }
        close();
        name = codePage;
        decode = dec;
        encode = enc;
        table = makeByteTable(decode);
        return true;
    }
    void close() {
        if (decode != kNoConverter)
            ::iconv_close(decode);
        if (encode != kNoConverter)
            ::iconv_close(encode);
        decode = encode = kNoConverter;
        table.reset();
    }
};

std::unique_ptr<ByteTable> makeByteTable(iconv_t decode) {
    auto table = std::make_unique<ByteTable>();
    for (int b = 0; b < 256; ++b) {
        ::iconv(decode, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        char* inp = &in;
        size_t inLeft = 1;
        char out[16];
        char* outp = out;
        size_t outLeft = sizeof out;
        const size_t r = ::iconv(decode, &inp, &inLeft, &outp, &outLeft);
        size_t n = static_cast<size_t>(outp - out);
        if (r == static_cast<size_t>(-1)) {
            if (errno != EILSEQ)
                return nullptr;      // the start of a longer sequence: not a single-byte page
            table->utf8[b][0] = '?'; // undefined here, as the converter shows it
            table->length[b] = 1;
            table->defined[b] = false;
            continue;
        }
        // The character must come out at once and alone: a converter that holds it back (to
        // combine it with what follows) or adds to it when flushed needs the whole text.
        char* flushp = outp;
        size_t flushLeft = outLeft;
        if (::iconv(decode, nullptr, nullptr, &flushp, &flushLeft) == static_cast<size_t>(-1) ||
            flushp != outp || n == 0 || n > 4)
            return nullptr;
        std::memcpy(table->utf8[b], out, n);
        table->length[b] = static_cast<uint8_t>(n);
        table->defined[b] = true;
    }
    ::iconv(decode, nullptr, nullptr, nullptr, nullptr);
    return table;
}

Converters& converters() {
    static Converters c;
    return c;
}

// The length of the valid UTF-8 sequence at the start of `s`, 0 when it is not valid.
size_t utf8SequenceLength(std::string_view s) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if (c == 0xE0 && b(1) < 0xA0) // overlong
            return 0;
        if (c == 0xED && b(1) >= 0xA0) // UTF-16 surrogate
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if (c == 0xF0 && b(1) < 0x90) // overlong
            return 0;
        if (c == 0xF4 && b(1) >= 0x90) // beyond U+10FFFF
            return 0;
        return 4;
    }
    return 0;
}

// Runs `cd` over `in`; where the converter stops at a sequence it cannot take, `skip` says
// how many input bytes to replace by one '?'.
template <typename Skip> std::string convert(iconv_t cd, std::string_view in, Skip skip) {
    std::string out;
    out.reserve(in.size() * 2 + 16);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr); // initial state
    char buf[512];
    char* inp = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        size_t r = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf, static_cast<size_t>(outp - buf));
        if (r != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ (not valid or not representable) or EINVAL (cut off at the end)
        size_t n = errno == EINVAL ? inLeft : skip(std::string_view(inp, inLeft));
        if (n == 0 || n > inLeft)
            n = 1;
        inp += n;
        inLeft -= n;
        out.push_back('?');
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush the shift state of a stateful code page.
    char* outp = buf;
    size_t outLeft = sizeof buf;
    if (::iconv(cd, nullptr, nullptr, &outp, &outLeft) != static_cast<size_t>(-1))
        out.append(buf, static_cast<size_t>(outp - buf));
    return out;
}

} // namespace

std::string Id3v1CodePageProblem(const std::string& name) {
    if (name.empty())
        return "no code page is named";
    iconv_t dec = ::iconv_open("UTF-8", name.c_str());
    iconv_t enc = dec == kNoConverter ? kNoConverter : ::iconv_open(name.c_str(), "UTF-8");
    std::string problem;
    if (enc == kNoConverter)
        problem = "iconv does not know it";
    else if (!isSingleByte(dec, enc))
        problem = "it is not a single-byte code page";
    if (dec != kNoConverter)
        ::iconv_close(dec);
    if (enc != kNoConverter)
        ::iconv_close(enc);
    return problem;
}

std::string Id3v1CodePageLabel() {
    std::string label = AsciiUppered(Id3v1CodePage());
    if (label.compare(0, 8, "WINDOWS-") == 0)
        label = "CP" + label.substr(8);
    return label;
}

bool Id3v1CanHold(std::string_view utf8) {
    return Id3v1Decode(Id3v1Encode(utf8)) == utf8;
}

bool SetId3v1CodePage(const std::string& name) {
    Converters& c = converters();
    std::lock_guard lock(c.running);
    return c.open(name);
}

const std::string& Id3v1CodePage() {
    return converters().name;
}

std::string Id3v1Decode(std::string_view bytes) {
    const Converters& c = converters();
    if (c.table) {
        std::string out;
        out.reserve(bytes.size() * 2);
        for (char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            out.append(c.table->utf8[b], c.table->length[b]);
        }
        return out;
    }
    return Id3v1DecodeWithConverter(bytes);
}

std::string Id3v1DecodeWithConverter(std::string_view bytes) {
    // An undefined byte is skipped alone and shown as '?'.
    Converters& c = converters();
    std::lock_guard lock(c.running);
    return convert(c.decode, bytes, [](std::string_view) { return size_t{1}; });
}

std::string Id3v1Encode(std::string_view utf8) {
    // A character the code page cannot hold becomes one '?'; so does every invalid byte.
    Converters& c = converters();
    std::lock_guard lock(c.running);
    return convert(c.encode, utf8, [](std::string_view rest) {
        size_t n = utf8SequenceLength(rest);
        return n == 0 ? size_t{1} : n;
    });
}

size_t Id3v1EncodedSize(std::string_view utf8) {
    return Id3v1Encode(utf8).size();
}

// ---- Texts from outside ----------------------------------------------------------------------

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8SequenceLength(text.substr(i));
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

InputText ReadInputText(std::string_view bytes) {
    InputText in;
    if (IsValidUtf8(bytes)) {
        in.text.assign(bytes);
        return in;
    }
    in.decoded = true;
    int undefined = -1; // the first byte the code page lacks
    Converters& c = converters();
    if (c.table) {
        in.text.reserve(bytes.size() * 2);
        for (char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            if (!c.table->defined[b] && undefined < 0)
                undefined = b;
            in.text.append(c.table->utf8[b], c.table->length[b]);
        }
    } else {
        // A code page whose characters combine (CP1255, CP1258) decodes through iconv.
        std::lock_guard lock(c.running);
        in.text = convert(c.decode, bytes, [&](std::string_view rest) {
            if (undefined < 0)
                undefined = static_cast<unsigned char>(rest[0]);
            return size_t{1};
        });
    }
    if (undefined >= 0) {
        static const char hex[] = "0123456789ABCDEF";
        in.problem = "neither UTF-8 nor " + Id3v1CodePageLabel() + " (byte 0x" +
                     hex[undefined >> 4] + hex[undefined & 15] + ")";
    }
    return in;
}

InputText ReadInputPath(std::string_view path) {
    InputText whole;
    size_t pos = 0;
    while (true) {
        const size_t slash = path.find('/', pos);
        const std::string_view part = path.substr(
            pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        InputText in = ReadInputText(part);
        whole.text += in.text;
        whole.decoded = whole.decoded || in.decoded;
        if (whole.problem.empty())
            whole.problem = in.problem;
        if (slash == std::string_view::npos)
            return whole;
        whole.text += '/';
        pos = slash + 1;
    }
}

std::string ReadAsNote() {
    return "read as " + Id3v1CodePageLabel();
}

// ---- Other single-byte code pages ------------------------------------------------------------

struct SingleByteCodePage::Table {
    std::unique_ptr<ByteTable> bytes;
};

std::optional<SingleByteCodePage> SingleByteCodePage::open(const std::string& name) {
    if (name.empty()) // iconv would take the locale's charset
        return std::nullopt;
    const std::string upper = AsciiUppered(name);
    iconv_t decode = ::iconv_open("UTF-8", upper.c_str());
    if (decode == kNoConverter)
        return std::nullopt;
    auto table = std::make_shared<Table>();
    table->bytes = makeByteTable(decode);
    ::iconv_close(decode);
    if (!table->bytes)
        return std::nullopt;
    SingleByteCodePage page;
    page.name_ = upper;
    page.table_ = std::move(table);
    return page;
}

std::optional<std::string> SingleByteCodePage::decode(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (!table_->bytes->defined[b])
            return std::nullopt;
        out.append(table_->bytes->utf8[b], table_->bytes->length[b]);
    }
    return out;
}

const std::vector<CodePageName>& CommonCodePages() {
    static const std::vector<CodePageName> pages = {
        {"CP1250", "Central European (Windows): Polish, Czech, Slovak, Hungarian, ..."},
        {"CP1251", "Cyrillic (Windows): Russian, Ukrainian, Bulgarian, Serbian, ..."},
        {"CP1252", "Western European (Windows)"},
        {"CP1253", "Greek (Windows)"},
        {"CP1254", "Turkish (Windows)"},
        {"CP1256", "Arabic (Windows)"},
        {"CP1257", "Baltic (Windows)"},
        {"KOI8-R", "Cyrillic: Russian (KOI8-R)"},
        {"KOI8-U", "Cyrillic: Ukrainian (KOI8-U)"},
        {"CP866", "Cyrillic (DOS)"},
        {"ISO-8859-2", "Central European (ISO)"},
        {"ISO-8859-5", "Cyrillic (ISO)"},
        {"ISO-8859-7", "Greek (ISO)"},
        {"ISO-8859-8", "Hebrew (ISO)"},
        {"ISO-8859-9", "Turkish (ISO)"},
        {"ISO-8859-13", "Baltic (ISO)"},
        {"ISO-8859-15", "Western European with the euro sign (ISO)"},
        {"CP874", "Thai (Windows)"},
        {"MACCYRILLIC", "Cyrillic (Mac)"},
    };
    return pages;
}

std::string CommonCodePageList() {
    std::string text;
    for (const CodePageName& page : CommonCodePages()) {
        if (!text.empty())
            text += ", ";
        text += page.name;
    }
    return text;
}

} // namespace tavrin
