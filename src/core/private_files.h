#pragma once

// Files and folders that only their owner may read or enter: the database with its journal,
// its folder, exported record files and what the program remembers between runs. Their modes
// are set outright, so a permissive umask cannot widen them; what exists already is left alone.

#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace qm::private_files {

inline constexpr mode_t kFileMode = 0600;
inline constexpr mode_t kFolderMode = 0700;

// Creates an empty file with kFileMode when nothing has that name yet. Anything already there
// (a file, a link, a folder) is left as it is, and so is a name whose folder is missing or
// closed. True when this call made the file.
bool create_file(const std::string& path);

// Creates the folder and the missing folders above it, each with kFolderMode; those that
// exist keep their modes. False with errno set when a folder can be neither found nor made.
bool make_folders(const std::string& path);

// Replaces the file's content with `bytes`. They go to a new file in the same folder, which
// takes the file's place only once all of them are on disk, so a failure leaves an earlier file
// as it was and no new file behind; `error` is then filled when given. The new file keeps the
// mode of the one it replaces, and a first one gets kFileMode. A symbolic link stays a link and
// its target is replaced; a device or a pipe takes the bytes directly.
bool replace_content(const std::string& path, std::string_view bytes, std::string* error);

// The same, with the content written by `write` into the descriptor of the new file (or of the
// device or pipe), as it is made; `write` gives false, with errno set, when it could not.
using ContentWriter = std::function<bool(int fd)>;
bool replace_content_with(const std::string& path, const ContentWriter& write, std::string* error);

// Writes every byte, through short writes and interruptions; false with errno set.
bool write_all(int fd, std::string_view bytes);

} // namespace qm::private_files
