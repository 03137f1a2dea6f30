#include "output.h"

#include <dirent.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "failure.h"
#include "picture.h"

namespace record {
namespace {

// The staging file or folder, for the signal handler: a folder holds
// stagingFrames frames named as FramesOutput names them.
char stagingPath[4096];
volatile sig_atomic_t stagingIsFolder = 0;
volatile sig_atomic_t stagingFrames = 0;

void NoteStaging(const std::string& path, bool folder) {
    std::snprintf(stagingPath, sizeof stagingPath, "%s", path.c_str());
    stagingIsFolder = folder;
    stagingFrames = 0;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsEmptyDirectory(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d) return false;
    bool empty = true;
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
    ::closedir(d);
    return empty;
}

std::string WithoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// "dir/name" -> "dir/.name.partial-PID": beside the output, so the final
// rename stays on one file system.
std::string StagingPath(const std::string& path) {
    const std::string p = WithoutSlash(path);
    const size_t slash = p.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    return dir + "." + name + ".partial-" + std::to_string(::getpid());
}

Failure WriteFailure(const std::string& path, const std::string& why) {
    return Failure(1, "cannot write " + path + ": " + why);
}

// Before the recording begins, a place that takes no file is the user's to mend.
Failure UnwritablePlace(const std::string& path) { return BadInput("cannot write " + path + ": " + std::strerror(errno)); }

// The staging file of a one-file output, removed unless committed.
class StagedFile {
public:
    // Made at once, so that a place that takes no file is known before the recording.
    explicit StagedFile(const std::string& path) : path_(path), staging_(StagingPath(path)) {
        const int fd = ::open(staging_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) throw UnwritablePlace(path_);
        ::close(fd);
        NoteStaging(staging_, false);
    }
    ~StagedFile() {
        if (!committed_) std::remove(staging_.c_str());
        stagingPath[0] = 0;
    }
    const std::string& staging() const { return staging_; }
    void Commit() {
        if (std::rename(staging_.c_str(), path_.c_str()) != 0) throw WriteFailure(path_, std::strerror(errno));
        committed_ = true;
    }

private:
    std::string path_, staging_;
    bool committed_ = false;
};

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw WriteFailure(path, std::strerror(errno));
    const bool ok = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !ok) throw WriteFailure(path, "the disk refused the data");
}

// ---------------------------------------------------------------- WebP

// Writes an assembled animation and puts it in place; the data is freed either way.
void WriteAndCommit(StagedFile* file, WebPData* data) {
    try {
        WriteAll(file->staging(), data->bytes, data->size);
    } catch (...) {
        WebPDataClear(data);
        throw;
    }
    WebPDataClear(data);
    file->Commit();
}

// BGRX in memory is ARGB in a little-endian word: once the unused byte says
// opaque, libwebp reads the rows in place. Converts the rows top to bottom
// (columns left to right) of frame into argb, which has the frame's width.
void ToOpaqueArgb(const px::Buffer& frame, int left, int top, int right, int bottom, std::vector<uint32_t>* argb) {
    argb->resize(static_cast<size_t>(frame.width) * frame.height);
    for (int y = top; y < bottom; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(frame.Row(y));
        uint32_t* out = argb->data() + static_cast<size_t>(y) * frame.width;
        for (int x = left; x < right; ++x) out[x] = row[x] | 0xFF000000u;
    }
}

WebPConfig LosslessConfig(bool compact) {
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    // The fastest effort, or a more thorough one for a smaller file.
    config.method = compact ? 3 : 0;
    config.quality = compact ? 50 : 0;
    return config;
}

// Fast: each frame's changed rectangle, encoded alone and opaque, muxed as a
// frame that replaces those pixels. The animation encoder's search for
// blending and disposal costs more than it saves here, since the effects
// change most of the picture's pixels.
class WebpRectOutput : public Output {
public:
    WebpRectOutput(const std::string& path, int width, int height)
        : path_(path), file_(path), previous_(width, height, px::Format::BGRX32), config_(LosslessConfig(false)) {
        mux_ = WebPMuxNew();
        if (!mux_ || !WebPValidateConfig(&config_)) throw WriteFailure(path_, "the WebP encoder would not start");
    }
    ~WebpRectOutput() override {
        WebPMuxDelete(mux_);
        WebPDataClear(&pending_.bitstream);
    }

    void Add(const px::Buffer& frame, uint32_t timestampMs, bool same) override {
        if (same) return;
        Push(timestampMs);
        // The rows and columns that changed; offsets in a frame must be even.
        const px::Buffer& prev = previous_.view();
        int left = frame.width, top = frame.height, right = 0, bottom = 0;
        for (int y = 0; y < frame.height; ++y) {
            const uint32_t* a = reinterpret_cast<const uint32_t*>(frame.Row(y));
            const uint32_t* b = reinterpret_cast<const uint32_t*>(prev.Row(y));
            int x0 = 0, x1 = frame.width;
            if (!first_) {
                while (x0 < x1 && a[x0] == b[x0]) ++x0;
                if (x0 == x1) continue;
                while (a[x1 - 1] == b[x1 - 1]) --x1;
            }
            top = std::min(top, y);
            bottom = y + 1;
            left = std::min(left, x0);
            right = std::max(right, x1);
        }
        if (bottom == 0) left = top = 0, right = bottom = 1;  // told of a change there was none of
        left &= ~1;
        top &= ~1;
        ToOpaqueArgb(frame, left, top, right, bottom, &argb_);
        for (int y = top; y < bottom; ++y)
            std::memcpy(prev.Row(y) + left * 4, frame.Row(y) + left * 4, static_cast<size_t>(right - left) * 4);

        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = right - left;
        picture.height = bottom - top;
        picture.argb = argb_.data() + static_cast<size_t>(top) * frame.width + left;
        picture.argb_stride = frame.width;
        WebPMemoryWriter writer;
        WebPMemoryWriterInit(&writer);
        picture.writer = WebPMemoryWrite;
        picture.custom_ptr = &writer;
        if (!WebPEncode(&config_, &picture)) {
            WebPMemoryWriterClear(&writer);
            throw WriteFailure(path_, "a frame could not be encoded");
        }
        pending_.bitstream.bytes = writer.mem;
        pending_.bitstream.size = writer.size;
        pending_.x_offset = left;
        pending_.y_offset = top;
        pending_.id = WEBP_CHUNK_ANMF;
        pending_.dispose_method = WEBP_MUX_DISPOSE_NONE;
        pending_.blend_method = WEBP_MUX_NO_BLEND;
        pendingStart_ = timestampMs;
        havePending_ = true;
        first_ = false;
    }

    void Finish(uint32_t endMs) override {
        Push(endMs);
        const WebPMuxAnimParams params{0xFFFFFFFFu, 0};  // white background, looping for ever
        WebPData data;
        WebPDataInit(&data);
        if (WebPMuxSetCanvasSize(mux_, previous_.view().width, previous_.view().height) != WEBP_MUX_OK ||
            WebPMuxSetAnimationParams(mux_, &params) != WEBP_MUX_OK || WebPMuxAssemble(mux_, &data) != WEBP_MUX_OK)
            throw WriteFailure(path_, "the animation could not be put together");
        WriteAndCommit(&file_, &data);
    }

private:
    // The frame before, now that its length is known.
    void Push(uint32_t untilMs) {
        if (!havePending_) return;
        pending_.duration = static_cast<int>(untilMs - pendingStart_);
        const WebPMuxError e = WebPMuxPushFrame(mux_, &pending_, 1);
        WebPDataClear(&pending_.bitstream);
        havePending_ = false;
        if (e != WEBP_MUX_OK) throw WriteFailure(path_, "a frame could not be added");
    }

    std::string path_;
    StagedFile file_;
    px::OwnedBuffer previous_;
    WebPConfig config_;
    WebPMux* mux_ = nullptr;
    std::vector<uint32_t> argb_;
    WebPMuxFrameInfo pending_{};
    uint32_t pendingStart_ = 0;
    bool havePending_ = false;
    bool first_ = true;
};

// Compact: libwebp's animation encoder, which also tries blending with the
// frame before and disposal, for the smallest file.
class WebpAnimOutput : public Output {
public:
    WebpAnimOutput(const std::string& path, int width, int height)
        : path_(path), file_(path), config_(LosslessConfig(true)) {
        WebPAnimEncoderOptions options;
        WebPAnimEncoderOptionsInit(&options);
        options.anim_params.loop_count = 0;  // for ever
        options.minimize_size = 0;
        options.allow_mixed = 0;
        // The defaults insert no key frames: each frame stores what changed.
        encoder_ = WebPAnimEncoderNew(width, height, &options);
        if (!encoder_ || !WebPValidateConfig(&config_)) throw WriteFailure(path_, "the WebP encoder would not start");
    }
    ~WebpAnimOutput() override { WebPAnimEncoderDelete(encoder_); }

    void Add(const px::Buffer& frame, uint32_t timestampMs, bool same) override {
        if (same) return;
        ToOpaqueArgb(frame, 0, 0, frame.width, frame.height, &argb_);
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = frame.width;
        picture.height = frame.height;
        picture.argb = argb_.data();
        picture.argb_stride = frame.width;
        if (!WebPAnimEncoderAdd(encoder_, &picture, static_cast<int>(timestampMs), &config_))
            throw WriteFailure(path_, WebPAnimEncoderGetError(encoder_));
    }

    void Finish(uint32_t endMs) override {
        WebPData data;
        WebPDataInit(&data);
        if (!WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(endMs), nullptr) ||
            !WebPAnimEncoderAssemble(encoder_, &data))
            throw WriteFailure(path_, WebPAnimEncoderGetError(encoder_));
        WriteAndCommit(&file_, &data);
    }

private:
    std::string path_;
    StagedFile file_;
    WebPAnimEncoder* encoder_ = nullptr;
    WebPConfig config_;
    std::vector<uint32_t> argb_;
};

// ---------------------------------------------------------------- GIF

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
        if (closed != GIF_OK) throw WriteFailure(path_, GifErrorString(error));
        file_.Commit();
    }

private:
    static int Centiseconds(uint32_t ms) { return static_cast<int>((ms + 5) / 10); }
    static uint32_t Pixel(const px::Buffer& b, int x, int y) {
        const uint8_t* p = b.At(x, y);
        return p[0] | (p[1] << 8) | (p[2] << 16);  // BGR
    }

    [[noreturn]] void Fail() {
        const int error = gif_ ? gif_->Error : 0;
        throw WriteFailure(path_, GifErrorString(error) ? GifErrorString(error) : "GIF error");
    }

    // The rectangle that changed, its palette and its indices; pixels that
    // did not change stay transparent, so the previous frame shows through.
    void Prepare(const px::Buffer& frame) {
        const px::Buffer& prev = previous_.view();
        int left = frame.width, top = frame.height, right = 0, bottom = 0;
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* a = frame.Row(y);
            const uint8_t* b = prev.Row(y);
            if (!first_ && std::memcmp(a, b, static_cast<size_t>(frame.width) * 4) == 0) continue;
            top = std::min(top, y);
            bottom = y + 1;
            for (int x = 0; x < frame.width; ++x)
                if (first_ || Pixel(frame, x, y) != Pixel(prev, x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                }
        }
        if (right <= left) left = top = 0, right = bottom = 1;  // nothing changed after all
        GifFrame& f = pending_;
        f.left = left, f.top = top, f.width = right - left, f.height = bottom - top;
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

// ---------------------------------------------------------------- PNG frames

// Every frame, equal or not, so that the files keep the frame rate.
class FramesOutput : public Output {
public:
    explicit FramesOutput(const std::string& path) : path_(WithoutSlash(path)), staging_(StagingPath(path)) {
        if (::mkdir(staging_.c_str(), 0777) != 0) throw UnwritablePlace(path_);
        NoteStaging(staging_, true);
    }
    ~FramesOutput() override {
        stagingPath[0] = 0;
        if (committed_) return;
        for (int i = 0; i < count_; ++i) std::remove(Name(staging_, i).c_str());
        ::rmdir(staging_.c_str());
    }

    void Add(const px::Buffer& frame, uint32_t, bool) override {
        const std::string name = Name(staging_, count_);
        stagingFrames = ++count_;
        if (!WritePng(name, frame)) throw WriteFailure(path_, "a frame could not be written");
    }

    void Finish(uint32_t) override {
        // rename() takes the place of a missing or empty folder.
        if (std::rename(staging_.c_str(), path_.c_str()) != 0) throw WriteFailure(path_, std::strerror(errno));
        committed_ = true;
    }

private:
    static std::string Name(const std::string& dir, int i) {
        char name[16];
        std::snprintf(name, sizeof name, "/%05d.png", i);
        return dir + name;
    }

public:
    // The same name, made without the heap (for a signal handler).
    static void NameInPlace(char* out, size_t size, const char* dir, int i) {
        size_t n = 0;
        while (dir[n] && n + 11 < size) out[n] = dir[n], ++n;
        out[n++] = '/';
        for (int d = 4, v = i; d >= 0; --d, v /= 10) out[n + static_cast<size_t>(d)] = static_cast<char>('0' + v % 10);
        n += 5;
        for (const char* e = ".png"; *e; ++e) out[n++] = *e;
        out[n] = 0;
    }

private:
    std::string path_, staging_;
    int count_ = 0;
    bool committed_ = false;
};

}  // namespace

OutputKind CheckOutput(const std::string& path) {
    if (path.empty()) throw BadInput("the output name is empty");
    const std::string p = WithoutSlash(path);
    if (IsDirectory(p)) {
        if (!IsEmptyDirectory(p)) throw BadInput("output folder " + p + " is not empty");
        return OutputKind::Frames;
    }
    const size_t slash = p.rfind('/');
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (path.back() == '/' || dot == std::string::npos || dot == 0) return OutputKind::Frames;
    const std::string ext = Lower(name.substr(dot));
    if (ext == ".webp") return OutputKind::WebP;
    if (ext == ".gif") return OutputKind::Gif;
    throw BadInput("unknown output extension \"" + name.substr(dot) +
                   "\": use .webp, .gif, or a folder name for PNG frames");
}

std::unique_ptr<Output> MakeOutput(OutputKind kind, const std::string& path, int width, int height, bool compact) {
    switch (kind) {
    case OutputKind::WebP:
        if (compact) return std::make_unique<WebpAnimOutput>(path, width, height);
        return std::make_unique<WebpRectOutput>(path, width, height);
    case OutputKind::Gif: return std::make_unique<GifOutput>(path, width, height);
    case OutputKind::Frames: break;
    }
    return std::make_unique<FramesOutput>(path);
}

void RemoveStagingOnSignal() {
    if (!stagingPath[0]) return;
    if (!stagingIsFolder) {
        ::unlink(stagingPath);
        return;
    }
    char name[sizeof stagingPath + 16];
    for (int i = 0; i < stagingFrames; ++i) {
        FramesOutput::NameInPlace(name, sizeof name, stagingPath, i);
        ::unlink(name);
    }
    ::rmdir(stagingPath);
}

}  // namespace record
