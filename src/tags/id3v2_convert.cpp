// SPDX-License-Identifier: GPL-3.0-or-later
// Version conversion of a leading ID3v2 tag between ID3v2.3 and ID3v2.4 (an ID3v2.2 tag is
// rendered again as ID3v2.3), and the rendering of stored frames into another version.
#include "tags/id3v2_tag_edit.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <textidentificationframe.h>

#include "tags/id3v2_plain_text.h"

namespace tavrin::id3v2_internal {

namespace {

bool IsV24OnlyId(const std::string& id) {
    static const char* const ids[] = {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN",
                                      "TDOR", "TDRC", "TDRL", "TDTG", "TIPL", "TMCL",
                                      "TMOO", "TPRO", "TSOA", "TSOP", "TSOT", "TSST"};
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

bool IsV23OnlyId(const std::string& id) {
    static const char* const ids[] = {"EQUA", "IPLS", "RVAD", "TDAT", "TIME",
                                      "TORY", "TRDA", "TSIZ", "TYER"};
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The values of a text frame TagLib read (empty when it read none).
tl::StringList ValuesOf(const Entry& e) {
    if (auto* t = dynamic_cast<const v2::TextIdentificationFrame*>(e.frame.get()))
        return t->fieldList();
    return {};
}

bool AllDigits(const std::string& s, size_t from, size_t count) {
    if (s.size() < from + count)
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

std::unique_ptr<v2::Frame> NewText(const char* id, const std::string& text) {
    auto f = std::make_unique<v2::TextIdentificationFrame>(tl::ByteVector(id), tl::String::Latin1);
    f->setText(FromUtf8(text));
    return f;
}

// The first data byte of frames that start with a text encoding.
bool StartsWithEncoding(const std::string& id) {
    if (!id.empty() && id[0] == 'T')
        return true;
    static const char* const ids[] = {"WXXX", "COMM", "USLT", "APIC", "GEOB",
                                      "SYLT", "USER", "OWNE", "COMR", "IPLS"};
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

} // namespace

// A stored frame rendered again: from ID3v2.2 into ID3v2.3, or out of a v2.4 tag whose
// unsynchronisation is undone.
void TagEdit::convertStored(Entry& e, const std::string& path, std::vector<uint8_t>& out) {
    v2::Frame& f = *e.frame;
    if (auto* unknown = dynamic_cast<v2::UnknownFrame*>(&f)) {
        // Frames TagLib keeps as bytes: give them a v2.3 header when a v2.2 id has one.
        const tl::ByteVector fid = f.frameID();
        std::string id(fid.data(), fid.size());
        if (img_.version == 2) {
            static const char* const map[][2] = {{"EQU", "EQUA"},
                                                 {"RVA", "RVAD"},
                                                 {"TIM", "TIME"},
                                                 {"TSI", "TSIZ"},
                                                 {"TDA", "TDAT"}};
            std::string to;
            for (const auto& m : map)
                if (id == m[0])
                    to = m[1];
            if (to.empty() && id.size() == 4 && id.find('\0') == std::string::npos)
                to = id;
            if (to.empty())
                refuseFrame(path, id, "");
            if (FrameHeaderAccess::of(f)->encryption())
                refuseFrame(path, id, " (it is encrypted)");
            id = to;
        } else if (FrameHeaderAccess::of(f)->encryption()) {
            refuseFrame(path, id, " (it is encrypted)");
        } else if (id.size() != 4) {
            refuseFrame(path, id, "");
        }
        appendUnknown(id, *unknown, out);
        return;
    }
    if (target_ == 3) {
        // ID3v2.4 ids that TagLib gave ID3v2.2 frames, back to their v2.3 names.
        tl::ByteVector id = f.frameID();
        if (id == "TDRC")
            FrameHeaderAccess::of(f)->setFrameID("TYER");
        else if (id == "TDOR")
            FrameHeaderAccess::of(f)->setFrameID("TORY");
        else if (id == "TIPL")
            FrameHeaderAccess::of(f)->setFrameID("IPLS");
    } else if (e.edited && f.frameID() == "TYER") {
        // A year written into a v2.4 tag that held it in TYER: v2.4 readers look for TDRC.
        FrameHeaderAccess::of(f)->setFrameID("TDRC");
    }
    if (f.frameID().size() != 4)
        refuseFrame(path, e.raw->id, "");
    renderFrame(f, out, e.keepEncoding);
}

// ---- Version conversion (between ID3v2.3 and ID3v2.4; an ID3v2.2 tag is rendered again)

// Prepares the entries for the target version: dates mapped (TDRC <-> TYER/TDAT/TIME,
// TDOR <-> TORY), TIPL <-> IPLS, multi-value texts joined by " / " in ID3v2.3. `kept` gets
// the ids of the frames that have no form in the target version and are carried as they
// are (each once, in tag order).
void TagEdit::convertVersion(std::vector<std::string>& kept) {
    converting_ = true;
    changed_ = true;
    auto keep = [&](const std::string& id) {
        if (std::find(kept.begin(), kept.end(), id) == kept.end())
            kept.push_back(id);
    };
    if (img_.version == 2) {
        // ID3v2.2 frames are rendered again as every write renders them; the ones that
        // only ID3v2.3 knows keep their v2.3 ids in an ID3v2.4 tag.
        static const char* const v23Only[][2] = {{"EQU", "EQUA"}, {"RVA", "RVAD"}, {"TIM", "TIME"},
                                                 {"TSI", "TSIZ"}, {"TDA", "TDAT"}, {"TRD", "TRDA"}};
        if (target_ == 4)
            for (const Entry& e : entries_)
                for (const auto& m : v23Only)
                    if (e.raw && e.raw->id.compare(0, 3, m[0]) == 0)
                        keep(m[1]);
        return;
    }
    if (target_ == 3)
        prepareFor23(keep);
    else
        prepareFor24(keep);
}

// The stored entries with a stored id, not removed.
std::vector<size_t> TagEdit::storedWithId(const std::string& id) const {
    std::vector<size_t> found;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].removed && entries_[i].raw && entries_[i].raw->id == id)
            found.push_back(i);
    return found;
}

void TagEdit::insertAfter(size_t& i, const char* id, const std::string& text) {
    Entry e;
    e.key = id;
    e.frame = NewText(id, text);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(++i), std::move(e));
}

// ID3v2.4 -> ID3v2.3.
template <class Keep> void TagEdit::prepareFor23(Keep&& keep) {
    const bool hasV23Dates = !storedWithId("TYER").empty() || !storedWithId("TDAT").empty() ||
                             !storedWithId("TIME").empty();
    const bool hasTory = !storedWithId("TORY").empty();
    const bool hasIpls = !storedWithId("IPLS").empty();
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.removed || !e.raw || !e.frame)
            continue;
        const std::string id = e.raw->id;
        const tl::StringList values = ValuesOf(e);
        const std::string first = values.isEmpty() ? std::string() : Utf8(values.front());
        if (id == "TDRC" || id == "TDOR") {
            // "YYYY", "YYYY-MM-DD" and "YYYY-MM-DDTHH:MM" have an exact v2.3 form (TYER,
            // TDAT "DDMM", TIME "HHMM"; TORY holds the year alone). Any other timestamp is
            // kept beside the year.
            const bool date = id == "TDRC";
            const bool year = values.size() == 1 && AllDigits(first, 0, 4);
            bool exact = year && first.size() == 4;
            if (date && year && first.size() >= 10 && first[4] == '-' && first[7] == '-' &&
                AllDigits(first, 5, 2) && AllDigits(first, 8, 2))
                exact = first.size() == 10 ||
                        (first.size() == 16 && first[10] == 'T' && first[13] == ':' &&
                         AllDigits(first, 11, 2) && AllDigits(first, 14, 2));
            if (!year || (date ? hasV23Dates : hasTory)) {
                keep(id);
                continue;
            }
            e.removed = exact;
            if (!exact)
                keep(id);
            size_t at = i;
            insertAfter(at, date ? "TYER" : "TORY", first.substr(0, 4));
            if (date && exact && first.size() >= 10)
                insertAfter(at, "TDAT", first.substr(8, 2) + first.substr(5, 2));
            if (date && exact && first.size() == 16)
                insertAfter(at, "TIME", first.substr(11, 2) + first.substr(14, 2));
            i = at;
            continue;
        }
        if (id == "TIPL" && !hasIpls) {
            e.convertedId = "IPLS";
            continue;
        }
        if (IsV24OnlyId(id))
            keep(id);
        if (id == "TIPL" || id == "TMCL")
            continue; // pairs of role and name: no values to join
        joinValues(e);
    }
}

// Values of a v2.4 multi-value text frame as one v2.3 text: "A / B". A genre keeps the
// ID3v1 genre numbers in the v2.3 form: "(17)(52)Rock".
void TagEdit::joinValues(Entry& e) {
    auto* t = dynamic_cast<v2::TextIdentificationFrame*>(e.frame.get());
    if (!t)
        return;
    const bool user = dynamic_cast<v2::UserTextIdentificationFrame*>(t) != nullptr;
    const tl::StringList values = t->fieldList();
    const unsigned from = user ? 1 : 0;
    if (values.size() <= from + 1)
        return;
    std::string numbers, text;
    for (unsigned k = from; k < values.size(); ++k) {
        const std::string v = Utf8(values[k]);
        if (e.key == "TCON" && !v.empty() && v.size() <= 3 && AllDigits(v, 0, v.size()) &&
            std::stoi(v) <= 255) {
            numbers += "(" + v + ")";
            continue;
        }
        text += (text.empty() ? "" : " / ") + v;
    }
    if (user)
        static_cast<v2::UserTextIdentificationFrame*>(t)->setText(FromUtf8(numbers + text));
    else
        t->setText(FromUtf8(numbers + text));
    markEdited(e, true);
}

// ID3v2.3 -> ID3v2.4.
template <class Keep> void TagEdit::prepareFor24(Keep&& keep) {
    auto textOf = [&](const std::vector<size_t>& found) {
        if (found.empty())
            return std::string();
        const Entry& e = entries_[found.front()];
        if (auto* u = dynamic_cast<const v2::UnknownFrame*>(e.frame.get())) {
            std::string text;
            const tl::ByteVector d = u->data();
            if (ReadPlainTextFrame(reinterpret_cast<const uint8_t*>(d.data()), d.size(), &text))
                return text;
            return std::string();
        }
        return e.frame ? TextOf(*e.frame) : std::string();
    };
    const std::vector<size_t> tyer = storedWithId("TYER"), tdat = storedWithId("TDAT"),
                              time = storedWithId("TIME"), tdrc = storedWithId("TDRC"),
                              tory = storedWithId("TORY"), tdor = storedWithId("TDOR"),
                              ipls = storedWithId("IPLS"), tipl = storedWithId("TIPL");
    // TYER "YYYY" + TDAT "DDMM" + TIME "HHMM" -> TDRC "YYYY-MM-DDTHH:MM".
    const std::string year = textOf(tyer), day = textOf(tdat), clock = textOf(time);
    std::string stamp = year;
    bool dayUsed = false, timeUsed = false;
    if (year.size() == 4 && AllDigits(year, 0, 4) && day.size() == 4 && AllDigits(day, 0, 4)) {
        stamp += "-" + day.substr(2, 2) + "-" + day.substr(0, 2);
        dayUsed = true;
        if (clock.size() == 4 && AllDigits(clock, 0, 4)) {
            stamp += "T" + clock.substr(0, 2) + ":" + clock.substr(2, 2);
            timeUsed = true;
        }
    }
    auto dropOrKeep = [&](const std::vector<size_t>& found, bool used, const char* id) {
        for (size_t k = 0; k < found.size(); ++k) {
            if (k == 0 && used)
                entries_[found[k]].removed = true;
            else
                keep(id);
        }
    };
    if (!tyer.empty()) {
        if (!tdrc.empty()) {
            // The tag holds both: the v2.3 frames go when TDRC already says what they say.
            const bool same = textOf(tdrc).rfind(stamp, 0) == 0;
            dropOrKeep(tyer, same, "TYER");
            for (size_t k : tyer)
                entries_[k].convertedId = "TYER";
            dropOrKeep(tdat, same && dayUsed, "TDAT");
            dropOrKeep(time, same && timeUsed, "TIME");
        } else {
            Entry& e = entries_[tyer.front()];
            if (stamp != year && dynamic_cast<v2::TextIdentificationFrame*>(e.frame.get())) {
                static_cast<v2::TextIdentificationFrame*>(e.frame.get())->setText(FromUtf8(stamp));
                markEdited(e, true);
            }
            e.convertedId = "TDRC";
            for (size_t k = 1; k < tyer.size(); ++k) {
                entries_[tyer[k]].convertedId = "TYER";
                keep("TYER");
            }
            dropOrKeep(tdat, dayUsed, "TDAT");
            dropOrKeep(time, timeUsed, "TIME");
        }
    } else {
        dropOrKeep(tdat, false, "TDAT");
        dropOrKeep(time, false, "TIME");
    }
    // TORY "YYYY" -> TDOR; IPLS -> TIPL.
    for (size_t k = 0; k < tory.size(); ++k) {
        Entry& e = entries_[tory[k]];
        if (k == 0 && tdor.empty()) {
            e.convertedId = "TDOR";
        } else if (k == 0 && textOf(tdor).rfind(textOf(tory), 0) == 0) {
            e.removed = true;
        } else {
            e.convertedId = "TORY";
            keep("TORY");
        }
    }
    for (size_t k = 0; k < ipls.size(); ++k) {
        entries_[ipls[k]].convertedId = k == 0 && tipl.empty() ? "TIPL" : "IPLS";
        if (entries_[ipls[k]].convertedId == "IPLS")
            keep("IPLS");
    }
    for (const Entry& e : entries_)
        if (!e.removed && e.raw && e.convertedId.empty() && IsV23OnlyId(e.raw->id))
            keep(e.raw->id);
}

// A frame's status flags (discard on tag / file change, read only) in the target version.
uint8_t TagEdit::statusFlagsFor(const Id3v2RawFrame& f) const {
    const uint8_t stored = uint8_t(f.flags >> 8);
    if (img_.version == target_ || img_.version == 2)
        return img_.version == 2 ? 0 : stored;
    return target_ == 3 ? uint8_t((stored << 1) & 0xE0) : uint8_t((stored >> 1) & 0x70);
}

void TagEdit::appendHeader(const std::string& id, uint32_t size, uint8_t status, uint8_t format,
                           std::vector<uint8_t>& out) const {
    uint8_t h[10] = {};
    std::memcpy(h, id.data(), 4);
    if (target_ == 3) {
        h[4] = uint8_t(size >> 24);
        h[5] = uint8_t(size >> 16);
        h[6] = uint8_t(size >> 8);
        h[7] = uint8_t(size);
    } else {
        WriteSynchsafe(h + 4, size);
    }
    h[8] = status;
    h[9] = format;
    out.insert(out.end(), h, h + 10);
}

// A frame TagLib keeps as bytes, under `id` (4 characters), without flags.
void TagEdit::appendUnknown(const std::string& id, const v2::UnknownFrame& frame,
                            std::vector<uint8_t>& out) const {
    const tl::ByteVector data = frame.data();
    appendHeader(id, data.size(), 0, 0, out);
    out.insert(out.end(), data.begin(), data.end());
}

// The frames of a converted tag. A frame whose content is the same in both versions keeps
// its data bytes (only its header is written for the target version); frames that change
// (dates, joined values, UTF-8 texts of a v2.3 tag, compressed or unsynchronised frames)
// are rendered by TagLib.
std::vector<uint8_t> TagEdit::renderConverted(const std::string& path) {
    if (img_.version == 2) {
        converting_ = false;
        return renderFrames(path);
    }
    std::vector<uint8_t> out;
    for (Entry& e : entries_) {
        if (e.removed)
            continue;
        if (!e.raw) {
            renderFrame(*e.frame, out, false);
            continue;
        }
        const Id3v2RawFrame& f = *e.raw;
        if (e.key.empty())
            RefuseWrite(path,
                        "the bytes after its last frame cannot be written as " + targetName());
        const std::string id = e.convertedId.empty() ? f.id : e.convertedId;
        const uint16_t grouping = img_.version == 3 ? 0x0020 : 0x0040;
        const uint16_t otherFormat = uint16_t(f.flags & 0x00FF & ~grouping);
        const uint8_t* data = img_.frameBytes(f) + f.headerSize;
        bool render = e.edited || otherFormat != 0 || img_.tagUnsync();
        bool utf8 = false;
        if (target_ == 3 && StartsWithEncoding(id) && f.dataSize > 0 && !otherFormat &&
            (data[0] == 2 || data[0] == 3)) {
            render = true;
            utf8 = true;
        }
        if (!render) {
            appendHeader(id, uint32_t(f.dataSize), statusFlagsFor(f),
                         (f.flags & grouping) ? uint8_t(target_ == 3 ? 0x20 : 0x40) : 0, out);
            out.insert(out.end(), data, data + f.dataSize);
            continue;
        }
        if (!e.frame)
            refuseFrame(path, f.id,
                        f.encrypted ? " (it is encrypted)"
                        : f.bomb    ? " (it inflates beyond 16 MB)"
                                    : "");
        if (f.flags & grouping)
            refuseFrame(path, f.id, " (it is grouped and compressed or unsynchronised)");
        const size_t start = out.size();
        if (auto* unknown = dynamic_cast<v2::UnknownFrame*>(e.frame.get())) {
            if (utf8)
                refuseFrame(path, f.id, " (its UTF-8 text has no ID3v2.3 form)");
            appendUnknown(id, *unknown, out);
        } else {
            FrameHeaderAccess::of(*e.frame)->setFrameID(tl::ByteVector(id.c_str(), 4));
            renderFrame(*e.frame, out, true);
        }
        out[start + 8] = statusFlagsFor(f);
    }
    return out;
}

} // namespace tavrin::id3v2_internal
