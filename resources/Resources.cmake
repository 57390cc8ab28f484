# Pictures, skins and other files carried inside the program.
file(GLOB_RECURSE VADEV_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/*
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/skins/*)
if(VADEV_RESOURCE_FILES)
    qt_add_resources(vadev_core "vadev_resources"
        PREFIX "/"
        BASE ${CMAKE_CURRENT_SOURCE_DIR}/resources
        FILES ${VADEV_RESOURCE_FILES})
endif()
