#pragma once

#include <cstdint>

namespace qv::ds2490 {

// The DS2490 USB 1-Wire bridge (DS9490R/B): vendor requests on endpoint 0
// (request type 0x40), 1-Wire data on EP2 out / EP3 in, status on EP1.
constexpr std::uint16_t VendorId = 0x04FA;
constexpr std::uint16_t ProductId = 0x2490;
constexpr std::uint8_t RequestType = 0x40;
constexpr int Interface = 0;
constexpr int AltSetting = 3; // 1 ms interrupt interval, 64-byte bulk packets
constexpr std::uint8_t EpStatus = 0x81;
constexpr std::uint8_t EpDataOut = 0x02;
constexpr std::uint8_t EpDataIn = 0x83;
constexpr int FifoSize = 128;

// bRequest
constexpr std::uint8_t ControlCmd = 0x00;
constexpr std::uint8_t CommCmd = 0x01;
constexpr std::uint8_t ModeCmd = 0x02;

// CONTROL commands (wValue)
constexpr std::uint16_t CtlResetDevice = 0x0000;
constexpr std::uint16_t CtlFlushCommCmds = 0x0007;
constexpr std::uint16_t CtlFlushRcvBuffer = 0x0008;
constexpr std::uint16_t CtlFlushXmtBuffer = 0x0009;

// MODE commands (wValue); the value goes in wIndex
constexpr std::uint16_t ModPulseEnable = 0x0000;    // which pulses the COMM commands may ask for
constexpr std::uint16_t ModSpeed = 0x0002;          // 0 standard, 1 flexible, 2 overdrive
constexpr std::uint16_t ModPullUpDuration = 0x0003; // 16 ms units, 0 = until stopped

// MOD_PULSE_EN values: bit 1 the 5 V strong pull-up, bit 0 the 12 V
// programming pulse. The programming pulse destroys most devices (and a
// DS9490 has no 12 V supply): we never enable it.
constexpr std::uint16_t PulseStrongPullUp = 0x0002;
constexpr std::uint16_t PulseProgramming = 0x0001;

// COMM commands (wValue = code | flags)
constexpr std::uint16_t Reset = 0x0042;
constexpr std::uint16_t BitIo = 0x0020;
constexpr std::uint16_t ByteIo = 0x0052;
constexpr std::uint16_t BlockIo = 0x0074;
constexpr std::uint16_t SearchAccess = 0x00F4;

// COMM flags
constexpr std::uint16_t FlagIm = 0x0001; // run at once
constexpr std::uint16_t FlagD = 0x0008;  // the bit to write (BIT_IO); SM for SEARCH_ACCESS
constexpr std::uint16_t FlagSm = 0x0008;
constexpr std::uint16_t FlagRst = 0x0100;
constexpr std::uint16_t FlagIcp = 0x0200;
constexpr std::uint16_t FlagNtf = 0x0400; // a result byte even when all went well
constexpr std::uint16_t FlagSpu = 0x1000; // strong pull-up after the byte
// Search: when devices remain after the last ROM sent back, the 8 bytes of
// its discrepancies follow it. The bytes waiting in EP3 (status byte 13)
// thus say whether the search is over: a multiple of 8 ROMs alone means it is.
constexpr std::uint16_t FlagRts = 0x4000;

// Status packet: 16 bytes, then result bytes.
constexpr int StatusSize = 16;
constexpr int StatusFlags = 8;
constexpr int StatusCommBuffer = 11;
constexpr int StatusReadBuffer = 13;
constexpr std::uint8_t StSpua = 0x01; // strong pull-up active
constexpr std::uint8_t StHalt = 0x10;
constexpr std::uint8_t StIdle = 0x20;
constexpr std::uint8_t StEp0f = 0x80;

// Result bytes
constexpr std::uint8_t ResNewDevice = 0xA5;
constexpr std::uint8_t ResNoPresence = 0x01;
constexpr std::uint8_t ResShort = 0x02;
constexpr std::uint8_t ResAlarming = 0x04;

} // namespace qv::ds2490
