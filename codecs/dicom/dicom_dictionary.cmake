# The DICOM reader's tag dictionary, generated at build time from dcmtk's
# public data dictionary (dicom.dic, shipped by dcmtk's library package)
# when it is installed, else from the short list of the tags the reader
# itself needs (dicom_core_tags.dic beside this file).
file(GLOB QUIRE_DCMTK_DICTIONARIES /usr/share/libdcmtk*/dicom.dic /usr/share/dcmtk*/dicom.dic)
if(QUIRE_DCMTK_DICTIONARIES)
  list(SORT QUIRE_DCMTK_DICTIONARIES ORDER DESCENDING)
  list(GET QUIRE_DCMTK_DICTIONARIES 0 QUIRE_DICOM_DICTIONARY)
else()
  set(QUIRE_DICOM_DICTIONARY ${CMAKE_CURRENT_LIST_DIR}/dicom_core_tags.dic)
  message(STATUS "dcmtk's dicom.dic not found: the DICOM tag dictionary holds the reader's own tags only")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUIRE_DICOM_DICTIONARY_SOURCE ${CMAKE_BINARY_DIR}/generated/codecs/dicom/dicom_dictionary_table.cpp)
add_custom_command(OUTPUT ${QUIRE_DICOM_DICTIONARY_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/codecs/dicom
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_dicom_dictionary.py
    ${QUIRE_DICOM_DICTIONARY} ${QUIRE_DICOM_DICTIONARY_SOURCE}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_dicom_dictionary.py ${QUIRE_DICOM_DICTIONARY}
  COMMENT "DICOM tag dictionary from ${QUIRE_DICOM_DICTIONARY}"
  VERBATIM)
target_sources(quire_imaging PRIVATE ${QUIRE_DICOM_DICTIONARY_SOURCE})
