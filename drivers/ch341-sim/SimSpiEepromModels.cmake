# Turns data/spi_eeprom.csv into the emulated programmer's list of 25-series EEPROM parts (name, size,
# page size, address bytes), so that [spi_eeprom] model names every chip of the database.
file(STRINGS ${CSV} lines)
set(rows "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[^,]*,([^,]+),([0-9]+),([0-9]+),([0-9]+),")
    string(APPEND rows "    {\"${CMAKE_MATCH_1}\", ${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}, ${CMAKE_MATCH_4}},\n")
  endif()
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from spi_eeprom.csv by SimSpiEepromModels.cmake.\n${rows}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
