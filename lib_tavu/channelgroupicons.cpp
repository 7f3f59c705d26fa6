/*
 * Builds every channel group icon once from the compiled pixel words into its own image.
 * ChannelGroupIcon then looks an icon up by id among the images that were built. The images live
 * in a function-local static and are only read after construction.
 */
#include "lib_tavu/channelgroupicons.h"

#include <memory>
#include <vector>

namespace {

// Every icon as a 32-bit image (bytes red, green, blue, alpha), by id.
class IconSet {
public:
    IconSet()
    {
        for (int i = 0; i < kChannelGroupIconCount; i++) {
            const ChannelGroupIconData& data = kChannelGroupIconData[i];
            auto image = std::make_unique<KW_BaseImage>();
            // An image that fails to allocate is skipped together with its id, so Find returns
            // null for that id.
            if (image->Allocate(kChannelGroupIconWidth, kChannelGroupIconHeight, 32) != 0)
                continue;
            for (int y = 0; y < kChannelGroupIconHeight; y++) {
                uint8_t* p = image->RowAddress(y);
                for (int x = 0; x < kChannelGroupIconWidth; x++, p += 4) {
                    // Unpacks each word, stored as alpha, red, green and blue from the top byte
                    // down, into red, green, blue, alpha byte order.
                    const uint32_t w = data.words[y * kChannelGroupIconWidth + x];
                    p[0] = static_cast<uint8_t>(w >> 16);
                    p[1] = static_cast<uint8_t>(w >> 8);
                    p[2] = static_cast<uint8_t>(w);
                    p[3] = static_cast<uint8_t>(w >> 24);
                }
            }
            fIds.push_back(data.id);
            fImages.push_back(std::move(image));
        }
    }
    const KW_BitmapInfo* Find(int id) const
    {
        // Linear search by id; with duplicate ids the first built image wins.
        for (size_t i = 0; i < fIds.size(); i++) {
            if (fIds[i] == id)
                return fImages[i]->BitmapInfo();
        }
        return nullptr;
    }

private:
    std::vector<int> fIds;
    std::vector<std::unique_ptr<KW_BaseImage>> fImages;
};

} // namespace

const KW_BitmapInfo* ChannelGroupIcon(int id)
{
    // The function-local static is built on the first call, and C++ initialization makes that
    // first build happen once even with concurrent callers.
    static const IconSet icons;
    return icons.Find(id);
}
