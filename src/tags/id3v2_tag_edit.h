// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A leading ID3v2 tag being changed: its frames (tags/id3v2_entries.h), the version it will be
// written in, and the frames of the new tag rendered for that version. Id3v2Changes are applied
// one by one (id3v2_tag_edit.cpp); a version conversion prepares the frames for the other
// version (id3v2_convert.cpp). The file writer (id3v2_writer.cpp) reads the old tag, runs an
// edit over it and writes what renderFrames() gives. Internal to src/tags.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unknownframe.h>

#include "tags/id3v2_access.h"
#include "tags/id3v2_entries.h"

namespace tavrin::id3v2_internal {

class TagEdit {
  public:
    TagEdit(const Id3v2Image& img, int targetVersion);

    // Whether a change touched the tag (a frame edited, removed or attached).
    bool changed() const { return changed_; }
    // Whether the new tag would hold no frame.
    bool empty() const;

    // One change of an Id3v2Changes list (the order of the list is kept).
    void apply(const Id3v2Changes::Change& c);
    // Why the changes cannot be written (the file is left as it is); empty when they can.
    const std::string& refusal() const { return refusal_; }

    // Prepares the entries for the target version: dates mapped (TDRC <-> TYER/TDAT/TIME,
    // TDOR <-> TORY), TIPL <-> IPLS, multi-value texts joined by " / " in ID3v2.3. `kept` gets
    // the ids of the frames that have no form in the target version and are carried as they
    // are (each once, in tag order).
    void convertVersion(std::vector<std::string>& kept);

    // The frames of the new tag, in order, rendered for the target version. Throws FileError
    // (RefuseWrite) when a frame cannot be carried into it.
    std::vector<uint8_t> renderFrames(const std::string& path);

  private:
    // ---- Changes (id3v2_tag_edit.cpp)
    void markEdited(Entry& e, bool keepEncoding = false);
    template <class F, class Pred> Entry* firstOf(Pred&& pred);
    void writeField(TagField field, const std::string& text);
    void fixField(TagField field, const Id3v2TextFix& fix);
    void recodeLatin1(const Id3v2Changes::Change& c);
    void setUserText(const std::string& description, const std::string& text);
    void removeIf(const std::function<bool(const Entry&)>& pred, bool firstOnly = false);
    void removeAll(const std::string& key);
    void removeField(TagField field, CommentRemoval removal);
    void removeFirstPicture(int type);
    void attach(const std::string& key, std::unique_ptr<v2::Frame> frame);
    void attachText(TagField field, const std::string& text);
    void renderFrame(v2::Frame& f, std::vector<uint8_t>& out, bool keepEncoding);
    std::string targetName() const { return "ID3v2." + std::to_string(target_); }
    [[noreturn]] void refuseFrame(const std::string& path, const std::string& id,
                                  const std::string& more) const;

    // ---- Version conversion (id3v2_convert.cpp)
    void convertStored(Entry& e, const std::string& path, std::vector<uint8_t>& out);
    std::vector<size_t> storedWithId(const std::string& id) const;
    void insertAfter(size_t& i, const char* id, const std::string& text);
    template <class Keep> void prepareFor23(Keep&& keep);
    void joinValues(Entry& e);
    template <class Keep> void prepareFor24(Keep&& keep);
    uint8_t statusFlagsFor(const Id3v2RawFrame& f) const;
    void appendHeader(const std::string& id, uint32_t size, uint8_t status, uint8_t format,
                      std::vector<uint8_t>& out) const;
    void appendUnknown(const std::string& id, const v2::UnknownFrame& frame,
                       std::vector<uint8_t>& out) const;
    std::vector<uint8_t> renderConverted(const std::string& path);

    const Id3v2Image& img_;
    int target_;
    std::vector<Entry> entries_;
    bool changed_ = false;
    bool converting_ = false;
    std::string refusal_;
};

} // namespace tavrin::id3v2_internal
