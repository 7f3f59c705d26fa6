#include "lib_tavu/imagecache.h"

#include <sys/stat.h>

#include "graphics/kw_image_codec.h"

namespace {

std::shared_ptr<const KW_BaseImage> Decode(const char* path, int* result)
{
    auto image = std::make_shared<KW_BaseImage>();
    *result = LoadImage(path, image.get(), 0);
    if (*result != 0)
        return nullptr;
    return image;
}

} // namespace

bool ImageCache::Expired(Entry& entry)
{
    std::unique_lock<std::mutex> decoding(entry.decoding, std::try_to_lock);
    return decoding.owns_lock() && entry.pixels.expired();
}

std::shared_ptr<const KW_BaseImage> ImageCache::Load(const char* path, int* result)
{
    *result = 0;
    struct stat info;
    if (!path || stat(path, &info) != 0)
        return Decode(path ? path : "", result); // fails with the reader's message

    const FileKey key(static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                      static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                      static_cast<int64_t>(info.st_mtim.tv_nsec));
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(fLock);
        // Entries whose pixels everyone let go of are dropped on the way
        // (only those no other thread is looking at: entries are handed out
        // under this lock, so a count of one stays one meanwhile). An
        // entry's pixels are read and written only under its own lock.
        for (auto it = fEntries.begin(); it != fEntries.end();) {
            if (it->first != key && it->second.use_count() == 1 && Expired(*it->second))
                it = fEntries.erase(it);
            else
                ++it;
        }
        std::shared_ptr<Entry>& slot = fEntries[key];
        if (!slot)
            slot = std::make_shared<Entry>();
        entry = slot;
    }
    std::lock_guard<std::mutex> decoding(entry->decoding);
    std::shared_ptr<const KW_BaseImage> pixels = entry->pixels.lock();
    if (pixels)
        return pixels;
    pixels = Decode(path, result);
    entry->pixels = pixels;
    return pixels;
}
