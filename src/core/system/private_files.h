#pragma once

// Files and folders that only their owner may read or enter: the database with its journal,
// its folder, exported record files, the unpacked data files and what the program remembers
// between runs. Their modes are set outright, so a permissive umask cannot widen them; what
// exists already is left alone. Files the program reads back are opened without waiting, so a
// pipe in a file's place is refused instead of stopping the program.

#include "core/system/unique_fd.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace qm::private_files {

inline constexpr mode_t kFileMode = 0600;
inline constexpr mode_t kFolderMode = 0700;

// Creates an empty file with kFileMode when nothing has that name yet. Anything already there
// (a file, a link, a folder) is left as it is, and so is a name whose folder is missing or
// closed. True when this call made the file.
bool create_file(const std::string& path);

// Creates a file with kFileMode that holds `bytes`; nothing may have that name yet, not even a
// link. False with errno set when it cannot be made or written in full.
bool write_new_file(const std::string& path, std::string_view bytes);

// Creates the folder and the missing folders above it, each with kFolderMode; those that
// exist keep their modes. False with errno set when a folder can be neither found nor made.
bool make_folders(const std::string& path);

// Writes every byte to the descriptor, through short writes and interruptions; false with
// errno set.
bool write_all(int fd, std::string_view bytes);

// Writes a file's new content to the descriptor it is given; false with errno set.
using ContentWriter = std::function<bool(int fd)>;

// Replaces a regular file's content with what `write` puts in a new file in the same folder.
// The new file takes the file's place only once all of it is on disk, so a failure leaves an
// earlier file as it was and no new file behind; `error` is then filled when given. Where the
// file system allows, the new file has no name until then, so not even a process killed
// part-way leaves it behind; elsewhere it is named ".quillmere-PID-N.tmp", and the next replace
// in that folder removes it once its process is gone. It stays kFileMode while it is written
// and then takes the mode of the file it replaces (kFileMode for a first one). A symbolic link
// stays a link and its target is replaced, but a link is followed only where the system's
// protection of links in shared folders would follow it: a link that another user made in a
// sticky folder that anyone may write to (such as /tmp) is refused unless that user owns the
// folder. Anything but a regular file (a pipe, a device, a folder) is refused without being
// opened.
bool replace_file(const std::string& path, const ContentWriter& write, std::string* error);
// replace_file with `bytes` as the new content.
bool replace_content(const std::string& path, std::string_view bytes, std::string* error);

// Removes the files that replace_file left in `folder` for processes that have gone: named
// as its temporary files, regular files of this user's that no live process holds.
void remove_leftovers(const std::string& folder);

// The content of a regular file of at most `max_bytes`. Opened without waiting, so a pipe in
// its place is refused rather than waited on. Otherwise nothing, with `error` saying why:
// the system's text, "not a regular file" or "larger than N bytes".
std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes,
                                             std::string* error);

// Opens the entry `name` of an open folder (with `flags`, O_NOFOLLOW added) when it is of the
// `kind` given (S_IFREG, S_IFDIR) and this user's, and is still the entry that was looked at
// when it is opened; `seen` then tells its status. An invalid descriptor otherwise: another
// kind of entry, a link, someone else's, or a name swapped in between.
UniqueFd open_own(int folder, const std::string& name, mode_t kind, int flags,
                  struct stat* seen = nullptr);

// The names in an open folder other than "." and "..", or nothing when it cannot be read.
std::optional<std::vector<std::string>> entries_of(int folder);

} // namespace qm::private_files
