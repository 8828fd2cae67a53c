/* Control calls of the emulated CH341A programmer (libch341sim.so), for tests and tools.
 *
 * The program never calls these: it reaches the library only through DriverExportByOrdinal. Every call
 * is safe from any thread. Calls returning int give non-zero for success and 0 for failure; the reason
 * of a failed configuration is left in ch341sim_last_error(). */
#ifndef CH341SIM_H
#define CH341SIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Ch341SimStats {
    uint64_t transfers;    /* SPI transfers and EEPROM calls carried out */
    uint64_t bytes;        /* bytes they moved */
    uint64_t status_polls; /* status-register reads the flash answered */
    uint64_t virtual_us;   /* time on the emulated programmer's clock */
} Ch341SimStats;

/* Replaces the whole emulation with a fresh one described by INI text (the keys of ch341sim.ini).
 * A null text goes back to the configuration file (or the built-in defaults). Fresh chips, statistics
 * cleared; a change of the plug state fires the arrival or removal event. Relative image paths in the
 * text are taken from the current folder. The text stays in force at later opens of the device. */
int ch341sim_configure(const char* ini_text);
/* The reason of the last failed ch341sim_configure on this thread, or "". */
const char* ch341sim_last_error(void);
/* With several devices ([programmer] devices = N): which one the calls below address, device 0 until
 * told otherwise (and again after a configuration that no longer offers the one chosen); 0 (nothing
 * changed) for a device the configuration does not offer. */
int ch341sim_control_device(uint32_t index);

/* Plugs the programmer in (event 3) or pulls it out (event 0); 0 when it already was. */
int ch341sim_plug(void);
int ch341sim_unplug(void);
int ch341sim_is_plugged(void);
/* Waits until every event fired so far, on any device, has reached the notification routines. */
void ch341sim_flush_events(void);

/* The chips' content, as if taken out of the socket; writes replace bytes and reach the image files. */
uint32_t ch341sim_flash_size(void); /* 0: empty socket */
int ch341sim_flash_status(void);    /* status register, or -1 for an empty socket */
/* 1 while EN4B holds the flash in 4-byte address mode, 0 in 3-byte mode, -1 for an empty socket. */
int ch341sim_flash_four_byte_mode(void);
int ch341sim_flash_read(uint32_t address, uint32_t length, uint8_t* data);
int ch341sim_flash_write(uint32_t address, uint32_t length, const uint8_t* data);
uint32_t ch341sim_eeprom_size(void);
int ch341sim_eeprom_read(uint32_t address, uint32_t length, uint8_t* data);
int ch341sim_eeprom_write(uint32_t address, uint32_t length, const uint8_t* data);
/* The [microwire] part (0: none); 16-bit words low byte first. */
uint32_t ch341sim_microwire_size(void);
int ch341sim_microwire_read(uint32_t address, uint32_t length, uint8_t* data);
int ch341sim_microwire_write(uint32_t address, uint32_t length, const uint8_t* data);

void ch341sim_get_stats(Ch341SimStats* stats);
void ch341sim_reset_stats(void);

/* With 0 the clock stops catching up with the wall time, so counts of status polls come out exact
 * however loaded the machine is; 1 (the default) restores it. */
void ch341sim_follow_wall_time(int follow);

/* The emulated programmer's clock in microseconds: what the time the program would see on a real
 * programmer has come to. The program reads the same clock through the driver's optional entry point
 * DRIVER_ORDINAL_CURRENT_TIME_US. */
uint64_t ch341sim_now_us(void);

#ifdef __cplusplus
}
#endif

#endif
