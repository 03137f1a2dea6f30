// A folder of numbered PNG frames: every frame, equal to the one before or
// not, so that the files keep the frame rate.
#include "picture.h"
#include "staging.h"
#include "writers.h"

namespace record {
namespace {

class PngFrames : public Output {
public:
    explicit PngFrames(const std::string& path) : path_(WithoutSlash(path)), folder_(path) {}

    void Add(const px::Buffer& frame, uint32_t, bool) override {
        std::string why;
        if (!WritePng(folder_.NextFrame(), frame, &why)) throw WriteFailure(path_, why);
    }

    void Finish(uint32_t) override { folder_.Commit(); }

private:
    std::string path_;
    StagedFolder folder_;
};

}  // namespace

std::unique_ptr<Output> MakePngFrames(const std::string& path) { return std::make_unique<PngFrames>(path); }

}  // namespace record
