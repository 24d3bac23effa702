// Feeds arbitrary bytes to the background model reader; a model it accepts is written back
// and read again.
#include "BackgroundIO.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::MuteStreams();
    const std::string path = fuzzsupport::WriteScratch("model.bg", data, size);
    std::unique_ptr<BackgroundModel> model;
    {
        BackgroundIO reader(path, 0);
        model = reader.ReadBackgroundModel();
    }
    if (!model)
        return 0;
    for (int r = -1; r <= model->GetRowCount(); ++r)
        (void)model->GetTransitionMatrixValueAt(r, r % 5);
    const std::string copy = fuzzsupport::ScratchDir() + "/copy.bg";
    {
        BackgroundIO writer(copy, 1);
        writer.WriteBackgroundModel(*model);
    }
    BackgroundIO again(copy, 0);
    (void)again.ReadBackgroundModel();
    return 0;
}
