// ImageCache: image files decoded once for all the image layers that name
// them. A document owns one (shared with the copies its render workers read,
// which may load from their threads at the same time); each layer holds the
// pixels it shows, and the pixels go when the last layer lets go of them.
// Twelve layers naming one picture of 8192 x 8192 pixels so hold 256 MiB
// instead of twelve times that.
//
// A file is known by its device, inode, size and modification time: a file
// changed or replaced on disk is decoded anew, while layers still holding the
// older pixels keep them. The pixels are never written once decoded.
#ifndef TAVU_LIB_TAVU_IMAGECACHE_H
#define TAVU_LIB_TAVU_IMAGECACHE_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "foundation/kw_bitmap.h"

class ImageCache {
public:
    ImageCache() = default;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The file's pixels as LoadImage reads them (32-bit, full size), shared
    // with every other holder of the same file; null when the file cannot
    // be read, with LoadImage's result in *result (0 otherwise). Thread-safe:
    // a second thread asking for a file being decoded waits for it.
    std::shared_ptr<const KW_BaseImage> Load(const char* path, int* result);

private:
    // Device, inode, size, modification seconds and nanoseconds.
    using FileKey = std::tuple<uint64_t, uint64_t, int64_t, int64_t, int64_t>;
    struct Entry {
        std::mutex decoding; // held while the file is decoded; guards pixels
        std::weak_ptr<const KW_BaseImage> pixels;
    };
    // Whether no holder is left of the entry's pixels (false while another
    // thread decodes or looks at them: it holds the entry's lock).
    static bool Expired(Entry& entry);

    // Guards fEntries; taken before an entry's lock, never while one is
    // held (an entry's lock is only tried under it).
    std::mutex fLock;
    std::map<FileKey, std::shared_ptr<Entry>> fEntries;
};

#endif
