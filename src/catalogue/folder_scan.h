// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading a folder into the catalogue: one walk that lists the audio files in depth-first
// order, then the reading of each by its container (tags/container.h): for an MP3 the MPEG
// analysis, the ID3v1.1 trailer and the ID3v2.x tag; for FLAC, Ogg Vorbis, Opus, MP4, WAV and
// AIFF their main tag and stream facts.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/track_catalogue.h"
#include "platform/notifier.h"

namespace tavrin {

struct ScanHooks {
    // Called at every entry of the folder walk, before each file this thread reads, while
    // this thread waits for the other readers, and between the steps that size the catalogue
    // for a large folder (the GUI processes pending events here so the window stays alive);
    // may be empty. Always called on the thread that runs the load.
    std::function<void()> perEntry;
    // Read after each hook call; when it is true the reading ends at once (the files read so
    // far, in listing order, stay).
    const bool* stopRequested = nullptr;
    // Told, one line each, of the recovery copies the scan put back (or left, or found
    // waiting): before a folder is listed, a write that a crash interrupted there is undone
    // (TidyFolder); a copy left is told as an error. May be null; the final status text
    // counts them too.
    Notifier* notices = nullptr;
    // False: folders are read as they are, nothing is put back or removed; a recovery copy
    // that would be put back is only reported (a command that only reads, a dry run).
    bool tidyFolders = true;
    // List MP3 files only ([Preferences] bMp3Only, tavrin-cli --mp3-only); false lists the
    // other containers' files too (IsListedName).
    bool mp3Only = false;
    // The threads that read the files, this one included: 0 chooses (one per core, at most
    // four, and this thread alone for a few dozen files), 1 reads on this thread only.
    int readers = 0;
};

// The number of files under `folder` a load lists (into subfolders when `recurse`), without
// reading or tidying anything.
int CountFiles(const std::string& folder, bool recurse, bool mp3Only = false);

// Whether the subfolders of `folder` (which holds no MP3 file itself) hold one: the walk ends
// at the first found; it gives up (false) after `maxEntries` folder entries (a folder as wide
// as "/"), or when the hooks' stop flag is set. Nothing is tidied.
bool SubfoldersHoldFiles(const std::string& folder, const ScanHooks& hooks, int maxEntries = 20000);

// A file the walk found: its path, and whether the listing said it is a regular file.
struct ListedTrack {
    std::string path;
    bool regular = false;
};

// A folder the walk could not read (its files are not listed): its full path and the cause
// ("Permission denied").
struct UnreadFolder {
    std::string path;
    std::string cause;
};
// The line that names it: cannot read folder "/music/x": Permission denied
std::string UnreadFolderText(const UnreadFolder& folder);

// The audio files of one walk, in the order the load reads them.
struct TrackListing {
    std::vector<ListedTrack> files;
    // Every folder that could not be read, in walk order: subfolders that cannot be opened or
    // read (with --recurse), and the walked folder itself when it exists but cannot be read.
    std::vector<UnreadFolder> unreadFolders;
    bool readable = true; // the folder itself could be read
    bool stopped = false; // the stop flag ended the listing or the reading
    int restored = 0;     // files put back from recovery copies
    int notRestored = 0;  // recovery copies that could not be put back
    int waiting = 0;      // recovery copies found, not put back (folders only read)
};

// The one walk of a load: every file under `folder` whose name IsListedName (MP3 only when
// `hooks.mp3Only`) (into subfolders when `recurse`),
// depth first in the order the folders list them; each folder is tidied first (TidyFolder:
// recovery copies put back, Tavrin's stale temporary files removed). Symbolic links to files
// are listed, links to folders never entered; hidden files are listed like any other. Folders
// are opened relative to the folder they are in, so paths longer than PATH_MAX are listed too;
// a folder that cannot be read is in `unreadFolders`, never left out in silence.
TrackListing ListTrackFiles(const std::string& folder, bool recurse, const ScanHooks& hooks);

// Reads the listed files into the catalogue from index `count`, never beyond `countedFiles`;
// advances `progress` one step per file and ends with "Status: %d Files" (followed by the
// number of files put back from recovery copies, when there were any, and the number of
// folders that could not be read: "; 2 folders could not be read"). A folder that could not be
// listed changes nothing but the status text, which says so when the folder exists. The files are
// read on `hooks.readers` threads, each into its own record; `count` always covers the files read
// so far without a gap, and a stop keeps exactly those (a file read beyond a gap is left out).
void ReadListedFiles(TrackCatalogue& cat, TrackListing& listing, const ScanHooks& hooks,
                     ProgressSink& progress);

// ListTrackFiles, then ReadListedFiles; returns the folders that could not be read.
std::vector<UnreadFolder> ScanFolder(TrackCatalogue& cat, const std::string& folder, bool recurse,
                                     const ScanHooks& hooks, ProgressSink& progress);

// A whole load as "Add Files" and "Refresh" run it after the folder is chosen: one walk that
// lists the files (their number is `countedFiles`), a "Reading" progress run over them, the
// catalogue sized once, filled, shrunk to `count`, linked.
// (Sorting the row orders is the list pages' part.) Returns the folders that could not be read.
std::vector<UnreadFolder> LoadFolder(TrackCatalogue& cat, const std::string& folder, bool recurse,
                                     const ScanHooks& hooks, ProgressSink& progress);

// A file or folder named to LoadPaths that cannot be read; what() names it and the cause
// ("cannot read folder \"/music/x\": Permission denied").
class UnreadablePath : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Files and folders named together (tavrin-cli's PATH arguments, what is dropped onto the
// window), sorted out before they are loaded: the folders and the files whose names a load lists
// (IsListedName), in the order named, and the files skipped for their names.
struct NamedPaths {
    struct Item {
        std::string path;
        bool folder = false;
    };
    std::vector<Item> items;
    std::vector<std::string> skipped;
};
// Throws UnreadablePath when a path does not exist or a folder cannot be opened.
NamedPaths SortOutPaths(const std::vector<std::string>& paths, bool mp3Only = false);

// Loads named files and folders into one list: a folder as "Add Files" loads it (into
// subfolders when `recurse`), a file as it is (its folder tidied as a listed one is). Every folder
// is listed first (one walk each) so the catalogue is sized once, then everything is read in the
// order named, as one listing (ReadListedFiles); a file reached twice (named and inside a named
// folder, or a folder named twice) is listed and read once. Ends linked, with "Status: %d Files"
// (and the recovery copies put back and the folders not read, as a folder load says them). The row
// orders are left unsorted. Returns the folders that could not be read.
std::vector<UnreadFolder> LoadPaths(TrackCatalogue& cat, const NamedPaths& named, bool recurse,
                                    const ScanHooks& hooks, ProgressSink& progress);

// Reads one file into the records (the state gets the failure codes of a read that failed).
// A file whose bytes are not an MP3 stream (file_kind.h) is read as it is and gets the state
// of a refusal (causeInvalidFile with the reason NotMp3Reason gives), which its Status shows.
// A path longer than PATH_MAX is opened relative to its folders (PathAt).
void ReadTrackFile(const std::string& path, FileRef& ref, FileState& state, Id3v1Fields& v1,
                   Id3v2Fields& v2, MpegFields& mpeg);
// The same for a file the folder listing reported as a regular file (`listedRegular`): it is
// opened without looking first (fewer system calls); a name that is no longer a regular file
// is still never read. The path becomes the record's. Safe to run on several threads at once
// for different records.
void ReadTrackFile(std::string path, bool listedRegular, FileRef& ref, FileState& state,
                   Id3v1Fields& v1, Id3v2Fields& v2, MpegFields& mpeg);

// Re-reads the file shown in `row` of `list` after an operation changed it: the ID3v1.1 list
// re-reads the trailer, the ID3v2.x list the ID3v2 tag (without the Lyrics3 lyrics after the
// audio); both re-analyse the MPEG audio (the file's size and the tag's end change).
void RefreshRow(TrackCatalogue& cat, ListId list, int row);
// The same for a catalogue entry, whether or not a row of the list shows it (a filter may
// hide it).
void RefreshEntry(TrackCatalogue& cat, ListId list, int index);

// Reads the file of catalogue entry `index` again into its records of both lists after an
// operation changed it, with one read as the load reads it (ReadTrackFile): the trailer, the
// ID3v2 tag and the MPEG audio, whether or not a row shows the file (a filter may hide it).
// Throws FileError when the file cannot be read (the records keep what they showed). With an
// open descriptor of the file (`fd`, read from its start, left open) nothing is opened.
void RefreshFile(TrackCatalogue& cat, int index, int fd = -1);

// The row of `list` that shows the file with this full path, or -1.
int FindRowByPath(const TrackCatalogue& cat, ListId list, const std::string& path);

} // namespace tavrin
