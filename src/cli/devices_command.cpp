/*
 * Lists the sound output devices that can be queried, one tab-separated line each with a yes or no
 * for stereo at three sample rates, and then the device number stored in the settings file.
 */
#include <iostream>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/ini_settings.h"
#include "device/portaudio_output.h"
#include "document/settings.h"

namespace sondrel::cli {

namespace {

int run_devices()
{
    PortAudioOutput output;
    if (!output.ok()) {
        std::cerr << "sondrel-cli: the sound system cannot be reached\n";
        return 1;
    }
    const IniFileSettings settings(IniFileSettings::default_path());
    if (output.DeviceCount() == 0)
        std::cout << "no output devices\n";
    for (unsigned d = 0; d < output.DeviceCount(); ++d) {
        WaveCapabilities caps;
        // A device that cannot be queried is skipped but the others keep their numbers: if device
        // 1 fails, the lines read 0 and 2.
        if (!output.Capabilities(d, caps))
            continue;
        std::cout << d << "\t" << caps.name << "\t11.025 kHz stereo: " << (caps.stereo_11k ? "yes" : "no")
                  << "\t22.05 kHz stereo: " << (caps.stereo_22k ? "yes" : "no")
                  << "\t44.1 kHz stereo: " << (caps.stereo_44k ? "yes" : "no") << "\n";
    }
    // The optional is tested for presence, not for its value, so a stored 0 prints as 0 and not as
    // none.
    const auto stored = settings.GetInt(kSettingsSection, kAudioDeviceEntry);
    std::cout << "stored choice: " << (stored ? std::to_string(*stored) : std::string("none (first available device)"))
              << "\n";
    return 0;
}

}  // namespace

Command devices_command()
{
    return {"devices", "List the sound output devices and the stored choice",
            [](Options&) { return std::function<int()>([] { return run_devices(); }); }};
}

}  // namespace sondrel::cli
