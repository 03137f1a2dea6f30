// Animated GIF (giflib): each frame's changed rectangle with a palette of
// its own, exact for up to 255 colours and a median cut beyond; the pixels
// in it that did not change are transparent. The palettes and indices are
// worked out on worker threads, each frame's from its own pixels and those
// it replaces; giflib compresses and writes them in order on this one.
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "changed_rect.h"
#include "staging.h"
#include "workers.h"
#include "writers.h"

namespace record {
namespace {

// One frame as giflib takes it.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<GifColorType> palette;  // a power of two entries
    int transparent = NO_TRANSPARENT_COLOR;
    std::vector<GifByteType> indices;
};

uint32_t Pixel(const px::Buffer& b, int x, int y) {
    const uint8_t* p = b.At(x, y);
    return p[0] | (p[1] << 8) | (p[2] << 16);  // BGR
}

// The palette and indices of now, the changed rectangle's pixels; before:
// the same rectangle of the frame before (null for the first frame).
// Pixels that did not change become transparent, so the previous frame
// shows through. False when the colours could not be reduced.
bool Prepare(const px::Buffer& now, const px::Buffer* before, GifFrame* out) {
    GifFrame& f = *out;
    f.width = now.width, f.height = now.height;
    const size_t n = static_cast<size_t>(f.width) * f.height;
    f.indices.assign(n, 0);

    // The changed pixels, and whether some stayed as they were.
    std::vector<uint32_t> changed;
    changed.reserve(n);
    std::vector<bool> keep(n, false);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint32_t c = Pixel(now, x, y);
            if (before && c == Pixel(*before, x, y)) {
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
        // giflib's median cut keeps its sort's axis in a static variable.
        static std::mutex quantizing;
        std::lock_guard<std::mutex> lock(quantizing);
        if (GifQuantizeBuffer(static_cast<unsigned>(m), 1, &size, r.data(), g.data(), b.data(), mapped.data(),
                              palette.data()) != GIF_OK)
            return false;
        palette.resize(static_cast<size_t>(size));
    }
    f.transparent = anyKept ? static_cast<int>(palette.size()) : NO_TRANSPARENT_COLOR;
    size_t entries = 2;
    while (entries < palette.size() + (anyKept ? 1 : 0)) entries *= 2;
    palette.resize(entries, GifColorType{0, 0, 0});
    f.palette = std::move(palette);
    for (size_t i = 0, j = 0; i < n; ++i)
        f.indices[i] = keep[i] ? static_cast<GifByteType>(f.transparent) : mapped[j++];
    return true;
}

// Pixels in flight at most, beside a frame per thread (as for WebP).
constexpr size_t kMaxQueuedBytes = size_t{128} << 20;

class GifOutput : public Output {
public:
    GifOutput(const std::string& path, int width, int height, int jobs)
        : path_(path),
          file_(path),
          previous_(width, height, px::Format::BGRX32),
          workers_(std::make_unique<Workers>(jobs)) {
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
        workers_.reset();  // before the frames they might be working on
        if (gif_) EGifCloseFile(gif_, nullptr);
    }

    void Add(const px::Buffer& frame, uint32_t timestampMs, bool same) override {
        if (same) return;
        if (!frames_.empty()) frames_.back()->endMs = timestampMs;
        const ChangedRect r = FindChangedRect(frame, first_ ? nullptr : &previous_.view());
        auto f = std::make_unique<Frame>();
        f->startMs = timestampMs;
        f->gif.left = r.left;
        f->gif.top = r.top;
        f->now.Reset(r.Width(), r.Height(), px::Format::BGRX32);
        px::Copy(f->now.view(), 0, 0, frame, r.left, r.top, r.Width(), r.Height());
        if (!first_) {
            f->before.Reset(r.Width(), r.Height(), px::Format::BGRX32);
            px::Copy(f->before.view(), 0, 0, previous_.view(), r.left, r.top, r.Width(), r.Height());
        }
        px::Copy(previous_.view(), 0, 0, frame, 0, 0, frame.width, frame.height);
        first_ = false;

        f->bytes = static_cast<size_t>(r.Width()) * r.Height() * 4 * (f->before.empty() ? 1 : 2);
        queuedBytes_ += f->bytes;
        Frame* job = f.get();
        f->ticket = workers_->Start([job] {
            job->ok = Prepare(job->now.view(), job->before.empty() ? nullptr : &job->before.view(), &job->gif);
            job->now = px::OwnedBuffer();
            job->before = px::OwnedBuffer();
        });
        frames_.push_back(std::move(f));
        // Every frame but the last knows its delay and can be written.
        while (frames_.size() > 1 &&
               (frames_.size() > static_cast<size_t>(workers_->threads()) + 1 || queuedBytes_ > kMaxQueuedBytes))
            WriteOldest();
    }

    void Finish(uint32_t endMs) override {
        if (!frames_.empty()) frames_.back()->endMs = endMs;
        while (!frames_.empty()) WriteOldest();
        int error = 0;
        const int closed = EGifCloseFile(gif_, &error);
        gif_ = nullptr;
        if (closed != GIF_OK) throw WriteFailure(path_, Why(error));
        file_.Commit();
    }

private:
    static int Centiseconds(uint32_t ms) { return static_cast<int>((ms + 5) / 10); }
    // giflib's own words, or the system's when the file took no more.
    static std::string Why(int error) {
        const bool refused = error == E_GIF_ERR_WRITE_FAILED || error == E_GIF_ERR_DISK_IS_FULL ||
                             error == E_GIF_ERR_CLOSE_FAILED;
        if (refused && errno) return std::strerror(errno);
        const char* text = GifErrorString(error);
        return text ? text : "GIF error";
    }

    [[noreturn]] void Fail() { throw WriteFailure(path_, Why(gif_ ? gif_->Error : 0)); }

    struct Frame {
        px::OwnedBuffer now, before;  // the rectangle's pixels, until prepared
        GifFrame gif;
        uint32_t startMs = 0, endMs = 0;
        Workers::Ticket ticket = 0;
        size_t bytes = 0;
        bool ok = false;
    };

    // The oldest frame, once prepared, into the file.
    void WriteOldest() {
        std::unique_ptr<Frame> f = std::move(frames_.front());
        frames_.pop_front();
        workers_->Wait(f->ticket);
        queuedBytes_ -= f->bytes;
        if (!f->ok) throw WriteFailure(path_, "the colours could not be reduced");
        Write(f->gif, Centiseconds(f->endMs) - Centiseconds(f->startMs));
    }

    void Write(const GifFrame& frame, int delayCs) {
        // A delay holds at most 655.35 s: a longer still picture goes on in
        // frames of one transparent pixel.
        constexpr int kMaxDelay = 65535;
        WriteImage(frame, std::min(std::max(delayCs, 2), kMaxDelay));  // viewers slow shorter frames down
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
        bool ok = map &&
                  EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK &&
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
    std::deque<std::unique_ptr<Frame>> frames_;  // in their order, the oldest first
    size_t queuedBytes_ = 0;
    bool first_ = true;
    std::unique_ptr<Workers> workers_;
};

}  // namespace

std::unique_ptr<Output> MakeGifOutput(const std::string& path, int width, int height, int jobs) {
    return std::make_unique<GifOutput>(path, width, height, jobs);
}

}  // namespace record
