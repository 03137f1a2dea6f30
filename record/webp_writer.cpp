// Animated WebP, lossless, two ways.
//
// The default writer finds each frame's changed rectangle, encodes it alone
// (opaque, method 0) and muxes it as a frame that replaces those pixels: the
// effects change most of the picture, so the animation encoder's trials of
// blending and disposal cost more than they save. The frames are encoded on
// worker threads, each on its own, and muxed in their order: the file is the
// same whatever the number of threads.
//
// The compact writer hands whole frames to libwebp's animation encoder,
// which does try them, frame after frame on one thread.
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "changed_rect.h"
#include "staging.h"
#include "workers.h"
#include "writers.h"

namespace record {
namespace {

// BGRX in memory is ARGB in a little-endian word: once the unused byte says
// opaque, libwebp reads the pixels as they are. Copies r of frame into argb,
// r.Width() pixels a row.
void ToOpaqueArgb(const px::Buffer& frame, const ChangedRect& r, std::vector<uint32_t>* argb) {
    const size_t width = static_cast<size_t>(r.Width());
    argb->resize(width * static_cast<size_t>(r.Height()));
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(frame.Row(y)) + r.left;
        uint32_t* out = argb->data() + static_cast<size_t>(y - r.top) * width;
        for (size_t x = 0; x < width; ++x) out[x] = row[x] | 0xFF000000u;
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

void WebpPicture(std::vector<uint32_t>* argb, int width, int height, WebPPicture* picture) {
    WebPPictureInit(picture);
    picture->use_argb = 1;
    picture->width = width;
    picture->height = height;
    picture->argb = argb->data();
    picture->argb_stride = width;
}

// Writes the assembled file and gives it the output's name; the data is
// freed whatever happens.
void WriteAndCommit(StagedFile* file, WebPData* data) {
    try {
        file->Write(data->bytes, data->size);
    } catch (...) {
        WebPDataClear(data);
        throw;
    }
    WebPDataClear(data);
    file->Commit();
}

// Pixels in flight at most, beside a frame per thread: bounds the memory of
// a large --scale, where one frame alone is tens of megabytes.
constexpr size_t kMaxQueuedBytes = size_t{128} << 20;

class WebpRectOutput : public Output {
public:
    WebpRectOutput(const std::string& path, int width, int height, int jobs)
        : path_(path),
          file_(path),
          previous_(width, height, px::Format::BGRX32),
          config_(LosslessConfig(false)),
          workers_(std::make_unique<Workers>(jobs)) {
        mux_ = WebPMuxNew();
        if (!mux_ || !WebPValidateConfig(&config_)) throw WriteFailure(path_, "the WebP encoder would not start");
    }
    ~WebpRectOutput() override {
        // The threads stop before the frames they might be encoding go.
        workers_.reset();
        WebPMuxDelete(mux_);
    }

    void Add(const px::Buffer& frame, uint32_t timestampMs, bool same) override {
        if (same) return;
        if (!frames_.empty()) frames_.back()->endMs = timestampMs;

        // Offsets in a frame must be even.
        ChangedRect r = FindChangedRect(frame, first_ ? nullptr : &previous_.view());
        r.left &= ~1;
        r.top &= ~1;
        auto f = std::make_unique<Frame>();
        f->rect = r;
        f->startMs = timestampMs;
        ToOpaqueArgb(frame, r, &f->argb);
        const px::Buffer& prev = previous_.view();
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(prev.Row(y) + r.left * 4, frame.Row(y) + r.left * 4, static_cast<size_t>(r.Width()) * 4);
        first_ = false;

        queuedBytes_ += f->argb.size() * 4;
        Frame* job = f.get();
        const WebPConfig* config = &config_;
        f->ticket = workers_->Start([job, config] { job->Encode(*config); });
        frames_.push_back(std::move(f));
        // Every frame but the last knows its length and can go to the muxer.
        while (frames_.size() > 1 &&
               (frames_.size() > static_cast<size_t>(workers_->threads()) + 1 || queuedBytes_ > kMaxQueuedBytes))
            Mux();
    }

    void Finish(uint32_t endMs) override {
        if (!frames_.empty()) frames_.back()->endMs = endMs;
        while (!frames_.empty()) Mux();
        const WebPMuxAnimParams params{0xFFFFFFFFu, 0};  // white background, looping for ever
        WebPData data;
        WebPDataInit(&data);
        if (WebPMuxSetCanvasSize(mux_, previous_.view().width, previous_.view().height) != WEBP_MUX_OK ||
            WebPMuxSetAnimationParams(mux_, &params) != WEBP_MUX_OK || WebPMuxAssemble(mux_, &data) != WEBP_MUX_OK)
            throw WriteFailure(path_, "the animation could not be put together");
        WriteAndCommit(&file_, &data);
    }

private:
    struct Frame {
        ChangedRect rect;
        std::vector<uint32_t> argb;  // the rectangle's pixels, until encoded
        uint32_t startMs = 0, endMs = 0;
        Workers::Ticket ticket = 0;
        WebPMemoryWriter encoded;
        bool ok = false;

        Frame() { WebPMemoryWriterInit(&encoded); }
        ~Frame() { WebPMemoryWriterClear(&encoded); }

        // On a worker thread: touches nothing but this frame.
        void Encode(const WebPConfig& config) {
            WebPPicture picture;
            WebpPicture(&argb, rect.Width(), rect.Height(), &picture);
            picture.writer = WebPMemoryWrite;
            picture.custom_ptr = &encoded;
            ok = WebPEncode(&config, &picture) != 0;
            WebPPictureFree(&picture);
            std::vector<uint32_t>().swap(argb);
        }
    };

    // The oldest frame, once encoded, into the muxer.
    void Mux() {
        std::unique_ptr<Frame> f = std::move(frames_.front());
        frames_.pop_front();
        workers_->Wait(f->ticket);
        queuedBytes_ -= static_cast<size_t>(f->rect.Width()) * f->rect.Height() * 4;
        if (!f->ok) throw WriteFailure(path_, "a frame could not be encoded");
        WebPMuxFrameInfo info{};
        info.bitstream.bytes = f->encoded.mem;
        info.bitstream.size = f->encoded.size;
        info.x_offset = f->rect.left;
        info.y_offset = f->rect.top;
        info.duration = static_cast<int>(f->endMs - f->startMs);
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_NO_BLEND;
        if (WebPMuxPushFrame(mux_, &info, 1) != WEBP_MUX_OK) throw WriteFailure(path_, "a frame could not be added");
    }

    std::string path_;
    StagedFile file_;
    px::OwnedBuffer previous_;
    WebPConfig config_;
    WebPMux* mux_ = nullptr;
    std::deque<std::unique_ptr<Frame>> frames_;  // in their order, the oldest first
    size_t queuedBytes_ = 0;
    bool first_ = true;
    std::unique_ptr<Workers> workers_;
};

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
        ToOpaqueArgb(frame, ChangedRect{0, 0, frame.width, frame.height}, &argb_);
        WebPPicture picture;
        WebpPicture(&argb_, frame.width, frame.height, &picture);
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

}  // namespace

std::unique_ptr<Output> MakeWebpOutput(const std::string& path, int width, int height, bool compact, int jobs) {
    if (compact) return std::make_unique<WebpAnimOutput>(path, width, height);
    return std::make_unique<WebpRectOutput>(path, width, height, jobs);
}

}  // namespace record
