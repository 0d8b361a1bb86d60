#pragma once
// Loading a folder into the catalogue: a counting pass that sizes it, a filling pass that
// reads every MP3 file (MPEG analysis, ID3v1.1 trailer, ID3v2.x tag) in depth-first order.
#include <functional>
#include <string>

#include "catalogue/track_catalogue.h"
#include "platform/notifier.h"

namespace tavrin {

struct ScanHooks {
    // Called before each directory entry of the filling pass, and between the steps that
    // size the catalogue for a large folder (the GUI processes pending events here so the
    // window stays alive); may be empty.
    std::function<void()> perEntry;
    // Read after each hook call; when it is true the filling pass ends at once.
    const bool* stopRequested = nullptr;
    // Told, one line each, of the recovery copies the scan put back (or could not): before a
    // folder is read, a write that a crash interrupted there is undone (TidyFolder). May be
    // null; the final status text names them too.
    Notifier* notices = nullptr;
    // False: folders are read as they are, nothing is put back or removed (a dry run that
    // must leave every folder untouched).
    bool tidyFolders = true;
};

// Counting pass: the number of MP3 files under `folder` (into subfolders when `recurse`).
int CountFiles(const std::string& folder, bool recurse);

// Filling pass: reads every MP3 file into the catalogue at index `count`, never beyond
// `countedFiles`; advances `progress` one step per file and ends with "Status: %d Files"
// (followed by the number of files put back from recovery copies, when there were any).
// Each folder is tidied before it is read (TidyFolder: recovery copies put back, Tavrin's
// stale temporary files removed).
// A folder that cannot be read ends the pass at once and changes nothing.
void ScanFolder(TrackCatalogue& cat, const std::string& folder, bool recurse,
                const ScanHooks& hooks, ProgressSink& progress);

// A whole load as "Add Files" and "Refresh" run it after the folder is chosen: count,
// begin a "Reading" progress run, size the catalogue, fill it, shrink it to `count`, link.
// (Sorting the row orders is the list pages' part.)
void LoadFolder(TrackCatalogue& cat, const std::string& folder, bool recurse,
                const ScanHooks& hooks, ProgressSink& progress);

// Reads one file into the records (the state gets the failure codes of a read that failed).
void ReadTrackFile(const std::string& path, FileRef& ref, FileState& state, Id3v1Fields& v1,
                   Id3v2Fields& v2, MpegFields& mpeg);
// The same for a file the folder listing reported as a regular file (`listedRegular`): it is
// opened without looking first (fewer system calls); a name that is no longer a regular file
// is still never read.
void ReadTrackFile(const std::string& path, bool listedRegular, FileRef& ref, FileState& state,
                   Id3v1Fields& v1, Id3v2Fields& v2, MpegFields& mpeg);

// Re-reads the file shown in `row` of `list` after an operation changed it: the ID3v1.1 list
// re-reads the trailer, the ID3v2.x list the ID3v2 tag (without the Lyrics3 lyrics after the
// audio); both re-read the file size, header position and length.
void RefreshRow(TrackCatalogue& cat, ListId list, int row);

// The row of `list` that shows the file with this full path, or -1.
int FindRowByPath(const TrackCatalogue& cat, ListId list, const std::string& path);

} // namespace tavrin
