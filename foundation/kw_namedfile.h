// KW_OpenNamedFile: opens, for reading, a file whose name came from outside
// the program (a document, a model, a script): only an ordinary file of at
// most a given size is opened.
//
// A device, a pipe or a socket named by a document must not hold the program
// up (/dev/stdin blocks, /dev/zero never ends) and a huge file must not be
// read whole; such names are refused before a byte is read. The open itself
// never blocks (a FIFO is opened without waiting for a writer and then
// refused). The check is made on the opened file, so what is read is what
// was checked.
#ifndef TAVU_FOUNDATION_KW_NAMEDFILE_H
#define TAVU_FOUNDATION_KW_NAMEDFILE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

enum class KW_NamedFileStatus {
    kOpened,
    kMissing,    // no name, or it cannot be opened
    kNotRegular, // a folder, device, pipe or socket
    kTooLarge,   // larger than the caller's cap
};

struct KW_StdioCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using KW_StdioFile = std::unique_ptr<std::FILE, KW_StdioCloser>;

struct KW_NamedFile {
    KW_NamedFileStatus status = KW_NamedFileStatus::kMissing;
    KW_StdioFile file; // open ("rb") only when status is kOpened
    int64_t size = 0;  // bytes, when opened
};

// Opens path when it names a regular file of at most maxBytes.
KW_NamedFile KW_OpenNamedFile(const char* path, int64_t maxBytes);

// Reads such a file whole into text (emptied first); the status says why not.
KW_NamedFileStatus KW_ReadNamedFile(const char* path, int64_t maxBytes, std::string* text);

// Whether path names a regular file of at most maxBytes now (for readers
// that open the file by name themselves right after).
KW_NamedFileStatus KW_CheckNamedFile(const char* path, int64_t maxBytes);

// The reason of a refusal in a few words ("not a regular file", ...); "" for
// kOpened.
const char* KW_NamedFileReason(KW_NamedFileStatus status);

// One red line on the script console for a file that was refused (not for a
// missing one): what, the path in quotes and the reason, for example
// Soundtrack "/dev/zero" not read: not a regular file.
void KW_ReportRefusedFile(const char* what, const char* path, KW_NamedFileStatus status);

#endif
