// Animated GIF (giflib): each frame's changed rectangle with a palette of
// its own, exact for up to 255 colours and a median cut beyond; the pixels
// in it that did not change are transparent.
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "changed_rect.h"
#include "staging.h"
#include "writers.h"

namespace record {
namespace {

// One frame waiting for its delay, which the next frame decides.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<GifColorType> palette;  // a power of two entries
    int transparent = NO_TRANSPARENT_COLOR;
    std::vector<GifByteType> indices;
    uint32_t timestampMs = 0;
};

class GifOutput : public Output {
public:
    GifOutput(const std::string& path, int width, int height)
        : path_(path), file_(path), previous_(width, height, px::Format::BGRX32) {
        // Opened here, since giflib would make the file private to its owner.
        const int fd = ::open(file_.staging().c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0) throw WriteFailure(path_, std::strerror(errno));
        int error = 0;
        gif_ = EGifOpenFileHandle(fd, &error);
        if (!gif_) {
            ::close(fd);
            throw WriteFailure(path_, GifErrorString(error));
        }
        EGifSetGifVersion(gif_, true);
        bool ok = EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_OK;
        // The application extension that makes the animation loop for ever.
        static const GifByteType kLoop[] = {1, 0, 0};
        ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif_) == GIF_OK;
        if (!ok) Fail();
    }
    ~GifOutput() override {
        if (gif_) EGifCloseFile(gif_, nullptr);
    }

    void Add(const px::Buffer& frame, uint32_t timestampMs, bool same) override {
        if (same) return;
        if (havePending_) Write(Centiseconds(timestampMs) - Centiseconds(pending_.timestampMs));
        Prepare(frame);
        pending_.timestampMs = timestampMs;
        havePending_ = true;
        px::Copy(previous_.view(), 0, 0, frame, 0, 0, frame.width, frame.height);
        first_ = false;
    }

    void Finish(uint32_t endMs) override {
        if (havePending_) Write(Centiseconds(endMs) - Centiseconds(pending_.timestampMs));
        int error = 0;
        const int closed = EGifCloseFile(gif_, &error);
        gif_ = nullptr;
        if (closed != GIF_OK) throw WriteFailure(path_, Why(error));
        file_.Commit();
    }

private:
    static int Centiseconds(uint32_t ms) { return static_cast<int>((ms + 5) / 10); }
    static uint32_t Pixel(const px::Buffer& b, int x, int y) {
        const uint8_t* p = b.At(x, y);
        return p[0] | (p[1] << 8) | (p[2] << 16);  // BGR
    }

    // giflib's own words, or the system's when the file took no more.
    static std::string Why(int error) {
        const bool refused =
            error == E_GIF_ERR_WRITE_FAILED || error == E_GIF_ERR_DISK_IS_FULL || error == E_GIF_ERR_CLOSE_FAILED;
        if (refused && errno) return std::strerror(errno);
        const char* text = GifErrorString(error);
        return text ? text : "GIF error";
    }

    [[noreturn]] void Fail() { throw WriteFailure(path_, Why(gif_ ? gif_->Error : 0)); }

    // The rectangle that changed, its palette and its indices; pixels that
    // did not change stay transparent, so the previous frame shows through.
    void Prepare(const px::Buffer& frame) {
        const px::Buffer& prev = previous_.view();
        const ChangedRect r = FindChangedRect(frame, first_ ? nullptr : &prev);
        const int left = r.left, top = r.top;
        GifFrame& f = pending_;
        f.left = left, f.top = top, f.width = r.Width(), f.height = r.Height();
        const size_t n = static_cast<size_t>(f.width) * f.height;
        f.indices.assign(n, 0);

        // The changed pixels, and whether some stayed as they were.
        std::vector<uint32_t> changed;
        changed.reserve(n);
        std::vector<bool> keep(n, false);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const uint32_t c = Pixel(frame, left + x, top + y);
                if (!first_ && c == Pixel(prev, left + x, top + y)) {
                    keep[static_cast<size_t>(y) * f.width + x] = true;
                } else {
                    changed.push_back(c);
                }
            }
        const bool anyKept = changed.size() < n;

        // Few colours: exactly these. Many: a median cut to 255.
        std::vector<uint32_t> colours;
        std::unordered_map<uint32_t, int> index;
        bool few = true;
        for (uint32_t c : changed) {
            if (index.count(c)) continue;
            if (colours.size() == 255) {
                few = false;
                break;
            }
            index.emplace(c, 0);
            colours.push_back(c);
        }
        std::vector<GifByteType> mapped(changed.size());
        std::vector<GifColorType> palette;
        if (few) {
            std::sort(colours.begin(), colours.end());
            for (size_t i = 0; i < colours.size(); ++i) {
                index[colours[i]] = static_cast<int>(i);
                palette.push_back(GifColorType{static_cast<GifByteType>(colours[i] >> 16),
                                               static_cast<GifByteType>(colours[i] >> 8),
                                               static_cast<GifByteType>(colours[i])});
            }
            for (size_t i = 0; i < changed.size(); ++i) mapped[i] = static_cast<GifByteType>(index[changed[i]]);
        } else {
            const size_t m = changed.size();
            std::vector<GifByteType> r(m), g(m), b(m);
            for (size_t i = 0; i < m; ++i) {
                r[i] = static_cast<GifByteType>(changed[i] >> 16);
                g[i] = static_cast<GifByteType>(changed[i] >> 8);
                b[i] = static_cast<GifByteType>(changed[i]);
            }
            int size = 255;
            palette.resize(256);
            if (GifQuantizeBuffer(static_cast<unsigned>(m), 1, &size, r.data(), g.data(), b.data(), mapped.data(),
                                  palette.data()) != GIF_OK)
                throw WriteFailure(path_, "the colours could not be reduced");
            palette.resize(static_cast<size_t>(size));
        }
        f.transparent = anyKept ? static_cast<int>(palette.size()) : NO_TRANSPARENT_COLOR;
        size_t entries = 2;
        while (entries < palette.size() + (anyKept ? 1 : 0)) entries *= 2;
        palette.resize(entries, GifColorType{0, 0, 0});
        f.palette = std::move(palette);
        for (size_t i = 0, j = 0; i < n; ++i)
            f.indices[i] = keep[i] ? static_cast<GifByteType>(f.transparent) : mapped[j++];
    }

    void Write(int delayCs) {
        // A delay holds at most 655.35 s: a longer still picture goes on in
        // frames of one transparent pixel.
        constexpr int kMaxDelay = 65535;
        WriteImage(pending_, std::min(std::max(delayCs, 2), kMaxDelay));  // viewers slow shorter frames down
        for (int rest = delayCs - kMaxDelay; rest > 0; rest -= kMaxDelay) {
            GifFrame still;
            still.width = still.height = 1;
            still.palette.assign(2, GifColorType{0, 0, 0});
            still.transparent = 0;
            still.indices.assign(1, 0);
            WriteImage(still, std::min(std::max(rest, 2), kMaxDelay));
        }
    }

    void WriteImage(const GifFrame& f, int delayCs) {
        GraphicsControlBlock gcb;
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = delayCs;
        gcb.TransparentColor = f.transparent;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        ColorMapObject* map = GifMakeMapObject(static_cast<int>(f.palette.size()), f.palette.data());
        bool ok = map && EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK &&
                  EGifPutImageDesc(gif_, f.left, f.top, f.width, f.height, false, map) == GIF_OK;
        for (int y = 0; ok && y < f.height; ++y)
            ok = EGifPutLine(gif_, const_cast<GifByteType*>(f.indices.data()) + static_cast<size_t>(y) * f.width,
                             f.width) == GIF_OK;
        GifFreeMapObject(map);
        if (!ok) Fail();
    }

    std::string path_;
    StagedFile file_;
    GifFileType* gif_ = nullptr;
    px::OwnedBuffer previous_;
    GifFrame pending_;
    bool havePending_ = false;
    bool first_ = true;
};

}  // namespace

std::unique_ptr<Output> MakeGifOutput(const std::string& path, int width, int height) {
    return std::make_unique<GifOutput>(path, width, height);
}

}  // namespace record
