# EepromSharedPage.h: for each 24-series model number, the smallest page size among the parts of that
# size in data/i2c_eeprom.csv, the largest write that never crosses a page of any of them. Taken from
# the chip table at configure time, so a part added there with a smaller page shrinks the writes.
set(eeprom_table ${PROJECT_SOURCE_DIR}/data/i2c_eeprom.csv)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${eeprom_table})
# Semicolons in the notes would split rows as CMake list separators: they become commas first.
file(READ ${eeprom_table} eeprom_text)
string(REPLACE ";" "," eeprom_text "${eeprom_text}")
string(REPLACE "\r" "" eeprom_text "${eeprom_text}")
string(REPLACE "\n" ";" eeprom_rows "${eeprom_text}")
list(FILTER eeprom_rows EXCLUDE REGEX "^$")
list(POP_FRONT eeprom_rows eeprom_header)
if(NOT eeprom_header MATCHES "^Manufacture,ChipName,Size,PageSize,Model,")
  message(FATAL_ERROR "${eeprom_table}: unexpected columns: ${eeprom_header}")
endif()
foreach(model RANGE 13)
  set(eeprom_page_${model} 0)
endforeach()
foreach(row ${eeprom_rows})
  string(REPLACE "," ";" fields "${row}")
  list(GET fields 3 page)
  list(GET fields 4 model)
  if(NOT page MATCHES "^[0-9]+$" OR NOT model MATCHES "^[0-9]+$" OR model GREATER 13 OR page EQUAL 0)
    message(FATAL_ERROR "${eeprom_table}: bad page size or model in: ${row}")
  endif()
  if(eeprom_page_${model} EQUAL 0 OR page LESS eeprom_page_${model})
    set(eeprom_page_${model} ${page})
  endif()
endforeach()
set(eeprom_pages "")
foreach(model RANGE 13)
  if(eeprom_page_${model} EQUAL 0)
    message(FATAL_ERROR "${eeprom_table}: no part of model ${model}")
  endif()
  string(APPEND eeprom_pages "${eeprom_page_${model}}, ")
endforeach()
string(REGEX REPLACE ", $" "" eeprom_pages "${eeprom_pages}")
set(eeprom_header_dir ${CMAKE_BINARY_DIR}/generated/eeprom)
file(CONFIGURE OUTPUT ${eeprom_header_dir}/EepromSharedPage.h CONTENT "#pragma once
// Generated from data/i2c_eeprom.csv by drivers/EepromPages.cmake; edit the table, not this file.
#include <cstdint>

// By model number (0 = 24C01 ... 12 = 24C4096, 13 = the 24xx1025 class): the smallest page size among
// the parts of that model.
inline constexpr uint32_t EepromSharedPage[14] = {@eeprom_pages@};
" @ONLY)
