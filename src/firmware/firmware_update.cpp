#include "firmware/firmware_update.h"

#include "firmware/image_file.h"
#include "firmware/image_transfer.h"
#include "firmware/loader_images.h"
#include "firmware/loader_upload.h"
#include "firmware/update_status.h"
#include "link/baud_rates.h"
#include "link/clock.h"
#include "link/command_worker.h"
#include "link/link_controller.h"
#include "link/settings_store.h"
#include "link/timing.h"

namespace orbilux {

namespace {

constexpr int kLoaderRate = 115200;
// At this rate the receiver takes the command and the records as it is.
constexpr int kRecordsAsIsRate = 38400;
// Attribute of the configuration that moves the receiver to the loader's rate.
constexpr uint8_t kUpdateRateAttribute = 2;

// Steps 3 to 6: receiver to the loader's rate, loader, host to the loader's rate, image.
bool LoadAndTransfer(LinkController& link, int savedRate, const std::string& imagePath,
                     std::string_view loaderImage, UpdateStatus& status) {
    if (savedRate != kLoaderRate && savedRate != kRecordsAsIsRate) {
        link.SelectRateAndConfigure(kLoaderRate, kUpdateRateAttribute);
        if (!link.Pause(kTiming.firmwareRateSettle)) {
            return false;
        }
    }
    if (!UploadEmbeddedLoader(link, loaderImage, status)) {
        return false;
    }
    if (savedRate != kLoaderRate) {
        link.SwitchHostBaud(kLoaderRate);
    }
    if (link.Halted()) {
        return false;
    }
    return TransferImage(link, TransferForm::ViewPage, imagePath, status);
}

}  // namespace

std::optional<std::string> PrepareFirmwareUpdate(const FirmwareUpdateOptions& options,
                                                 std::string& error) {
    if (const auto problem = CheckFileOpens(options.imagePath)) {
        error = *problem;
        return std::nullopt;
    }
    if (options.loaderPath.empty()) {
        return std::string(EmbeddedLoaderImage(kUpdateLoaderId));
    }
    return ReadLoaderFile(options.loaderPath, error);
}

void RunUpdateSequence(LinkController& link, std::function<bool()> sequence,
                       std::function<void(bool)> done) {
    RunCommandWithResult(
        link,
        [&link, sequence = std::move(sequence)] {
            const bool succeeded = sequence();
            if (link.StopRequested()) {
                link.Ui().ShowMessage(kFirmwareStoppedMessage);
            }
            return succeeded;
        },
        std::move(done));
}

std::string LoaderSetting(const ISettingsStore& settings) {
    return settings.Get(kLoaderSettingKey).value_or("");
}

bool FirmwareUpdateSequence(LinkController& link, const std::string& imagePath,
                            std::string_view loaderImage) {
    const int savedRate = kBaudRates[link.BaudIndex()];
    UpdateStatus status(link.Ui(), ProgressSink::View);
    bool succeeded = false;
    // A missing image sends nothing at all to the receiver.
    if (!CheckFileOpens(imagePath)) {
        succeeded = LoadAndTransfer(link, savedRate, imagePath, loaderImage, status);
    }
    if (savedRate != kLoaderRate) {
        link.SwitchHostBaud(savedRate);
    }
    return succeeded;
}

bool RunFirmwareUpdate(LinkController& link, const FirmwareUpdateOptions& options,
                       std::function<void(bool)> setButtonsEnabled,
                       std::function<void(bool)> done) {
    if (!link.BeginCommand()) {
        return false;
    }
    // Image and loader are settled before anything is sent, so an unusable file costs nothing.
    std::string error;
    auto loader = PrepareFirmwareUpdate(options, error);
    if (!loader) {
        link.Ui().ShowMessage(error);
        link.EndCommand();
        return false;
    }
    link.SetReaderMode(ModeIdle);
    if (setButtonsEnabled) {
        setButtonsEnabled(false);
    }
    // The buttons come back after the reader, so a Download pressed at once finds a link.
    auto enable = [&link, setButtonsEnabled = std::move(setButtonsEnabled),
                   done = std::move(done)](bool succeeded) {
        if (setButtonsEnabled && !link.LinkClosed()) {
            setButtonsEnabled(true);
        }
        if (done) {
            done(succeeded);
        }
    };
    RunUpdateSequence(
        link,
        [&link, imagePath = options.imagePath, loader = std::move(*loader)] {
            return FirmwareUpdateSequence(link, imagePath, loader);
        },
        std::move(enable));
    return true;
}

}  // namespace orbilux
