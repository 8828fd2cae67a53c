// Several emulated programmers in one configuration: what each device is given, and what is refused.
#include "SimConfig.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Text without a devices key describes one device and parses the same way through ParseSimDevices
// and ParseSimConfig, including joining the image path onto the base directory.
TEST(SimDevicesConfigTest, TodaysTextDescribesOneDeviceAndKeepsItsMeaning) {
    const std::string text = "[spi]\njedec = C22017\nimage = flash.bin\n[eeprom]\nmodel = 3\n";
    const auto devices = ParseSimDevices(text, "/images");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].spi.jedec, (std::array<uint8_t, 3>{0xC2, 0x20, 0x17}));
    EXPECT_EQ(devices[0].spi.image, "/images/flash.bin");
    EXPECT_EQ(ParseSimConfig(text, "/images").eeprom.model, 3u);
}

TEST(SimDevicesConfigTest, EachDeviceHasItsOwnSectionsAndSharesTheProgrammersModel) {
    // Device 0 takes the plain sections and the others take deviceN.* sections, whose names match
    // in any case. Keys such as spi_hz carry over from [programmer], while serial and the SPI
    // image stay with their own device.
    const auto devices = ParseSimDevices("[programmer]\ndevices = 3\nspi_hz = 2000000\nserial = ZERO\n"
                                         "[spi]\nimage = a.bin\n"
                                         "[device1.spi]\njedec = C22017\nimage = b.bin\n"
                                         "[device1.programmer]\nserial = ONE\n"
                                         "[DEVICE2.Programmer]\npresent = 0\nspi_hz = 1000000\n",
                                         "/d");
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].spi.jedec, (std::array<uint8_t, 3>{0xEF, 0x40, 0x17}));
    EXPECT_EQ(devices[1].spi.jedec, (std::array<uint8_t, 3>{0xC2, 0x20, 0x17}));
    EXPECT_EQ(devices[2].spi.jedec, devices[0].spi.jedec) << "a device without sections has the defaults";
    EXPECT_EQ(devices[0].spi.image, "/d/a.bin");
    EXPECT_EQ(devices[1].spi.image, "/d/b.bin");
    EXPECT_EQ(devices[2].spi.image, "") << "device 0's image is not shared";
    EXPECT_EQ(devices[1].programmer.spiHz, 2000000u) << "the programmer's keys carry over";
    EXPECT_EQ(devices[2].programmer.spiHz, 1000000u) << "unless the device says otherwise";
    EXPECT_FALSE(devices[2].programmer.present);
    EXPECT_EQ(devices[0].programmer.serial, "ZERO");
    EXPECT_EQ(devices[1].programmer.serial, "ONE");
    EXPECT_EQ(devices[2].programmer.serial, "") << "a serial number belongs to one device";
    for (const TSimConfig& device : devices)
        EXPECT_EQ(device.programmer.devices, 3u);
}

TEST(SimDevicesConfigTest, FaultyDeviceTextIsRefusedNamingWhatIsWrong) {
    struct TCase {
        std::string text;
        std::string reason;
    };
    // Numbered sections need a devices key, and indices run from 1 up to devices - 1. devices must
    // lie from 1 to 16. The key devices belongs only in [programmer]. Errors inside a device's
    // sections carry the prefix "device 1:". Two devices may not name the same image, even from
    // different sections. A serial may be at most 63 characters.
    const TCase cases[] = {
        {"[device1.spi]\nsize = 65536\n", "offers device 0 only"},
        {"[programmer]\ndevices = 2\n[device2.spi]\nsize = 65536\n", "[device2.*]"},
        {"[programmer]\ndevices = 2\n[device0.spi]\nsize = 65536\n", "[device0.*]"},
        {"[programmer]\ndevices = 17\n", "out of range"},
        {"[programmer]\ndevices = 0\n", "out of range"},
        {"[programmer]\ndevices = 2\n[device1.programmer]\ndevices = 2\n", "belongs to [programmer]"},
        {"[programmer]\ndevices = 2\n[device1.spi]\nsize = 1000\n", "device 1: [spi] size"},
        {"[programmer]\ndevices = 2\n[device1.usb]\nspeed = 1\n", "device 1: unknown section [usb]"},
        {"[programmer]\ndevices = 2\n[spi]\nimage = x.bin\n[device1.eeprom]\nimage = x.bin\n",
         "devices 0 and 1 both name the image 'x.bin'"},
        {"[programmer]\nserial = " + std::string(64, 'S') + "\n", "longer than 63"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)ParseSimDevices(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

} // namespace
