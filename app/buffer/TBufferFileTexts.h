#pragma once

#include <string>

// The texts loading a buffer file puts in front of the user, with their built-in Chinese defaults. The
// application registers each under its translation key ("TFrmMain.<member name>") and replaces them when
// a language is chosen.
struct TBufferFileTexts {
    // A file that reaches past the end of the buffer.
    std::string sIgnoreLengthRange = "文件长度超出范围, 超出部份将被忽略!";
    // File, line, the checksum the record's bytes give, the checksum written in the line.
    std::string sBadChecksum = "%s, 第 %d 行: 校验和错误, 应为 %s, 实为 %s";
    // File, line, the number of data records a count record gives, the number read before it.
    std::string sBadRecordCount = "%s, 第 %d 行: 计数记录为 %d 条数据记录, 但之前有 %d 条";
    // File: a text file without a single record, most likely not the file the user meant.
    std::string sNoRecords = "文件 %s 中没有任何记录.";
    // File: the data were loaded, but the end record is missing, so the file may have been cut short.
    std::string sNoEndRecord = "文件 %s 没有结束记录, 可能不完整.";
};
