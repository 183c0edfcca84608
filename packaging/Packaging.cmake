# The installed program and its Debian package (scripts/package):
#   /usr/bin/jxc                 the program
#   /usr/share/jxc/              the templates each user's program folder is
#                                filled from at the start (core/ProgramFolder.h):
#                                data/ (qvSale.MDB, 默认账套.MDB, MultiDB.MDB),
#                                Install.ini, Reports/, Excel/
#   /usr/bin/jxc-server          the server set-up, running scripts/server as it
#                                is from /usr/libexec/jxc with its SQL (the
#                                backup function ...) and jxc_mkdb beside it,
#                                and the operation log's library the server
#                                of that machine loads (jxc_oplog.so)
#   /usr/share/jxc/manual/       the manual (build/manual with its pictures,
#                                scripts/manual), read there by the program
#                                (core/ProgramFolder.h: ManualIndexFile) and
#                                never copied into a user's folder
#   the desktop entry, the icon in the hicolor theme, the AppStream data, the
#   manual pages, copyright and changelog.
set(JXC_ID cn.lanli.jxc)
set(JXC_MAINTAINER "jxc developers <jxc@example.org>")
set(JXC_PKG_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(JXC_PKG_OUT ${CMAKE_BINARY_DIR}/packaging)

# The templates, staged afresh into their own folder: build/app is the
# developer's program folder and may hold account sets in use.
set(JXC_TEMPLATES_DIR ${CMAKE_BINARY_DIR}/templates)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/templates.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${JXC_TEMPLATES_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${JXC_TEMPLATES_DIR}/data ${JXC_TEMPLATES_DIR}/Reports
          ${JXC_TEMPLATES_DIR}/Excel
  COMMAND $<TARGET_FILE:jxc_mkdb> stage ${JXC_TEMPLATES_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${JXC_REPORT_FILES} ${JXC_TEMPLATES_DIR}/Reports
  COMMAND $<TARGET_FILE:jxc_mkexcel> ${JXC_TEMPLATES_DIR}/Excel
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/templates.stamp
  DEPENDS jxc_mkdb jxc_mkexcel ${JXC_SCHEMA_FILES} ${JXC_REPORT_FILES}
  COMMENT "Staging the installed templates ${JXC_TEMPLATES_DIR}")

# The AppStream data and the changelog carry the version and release date.
execute_process(COMMAND date -u -R -d "${JXC_RELEASE_DATE} 12:00" OUTPUT_VARIABLE JXC_RELEASE_DATE_822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${JXC_PKG_DIR}/${JXC_ID}.metainfo.xml ${JXC_PKG_OUT}/${JXC_ID}.metainfo.xml @ONLY)
configure_file(${JXC_PKG_DIR}/changelog.in ${JXC_PKG_OUT}/changelog @ONLY)
set(JXC_GZIPPED)
foreach(f changelog:${JXC_PKG_OUT}/changelog jxc.1:${JXC_PKG_DIR}/jxc.1 jxc-server.1:${JXC_PKG_DIR}/jxc-server.1)
  string(REPLACE ":" ";" pair ${f})
  list(GET pair 0 name)
  list(GET pair 1 src)
  add_custom_command(
    OUTPUT ${JXC_PKG_OUT}/${name}.gz
    COMMAND gzip -9n -c ${src} > ${JXC_PKG_OUT}/${name}.gz
    DEPENDS ${src}
    VERBATIM)
  list(APPEND JXC_GZIPPED ${JXC_PKG_OUT}/${name}.gz)
endforeach()
add_custom_target(templates ALL DEPENDS ${CMAKE_BINARY_DIR}/templates.stamp ${JXC_GZIPPED})

install(TARGETS jxc RUNTIME DESTINATION bin)
install(TARGETS jxc_mkdb RUNTIME DESTINATION libexec/jxc)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/server DESTINATION libexec/jxc)
# The operation log's library, beside the set-up that names it to the server
# of this machine.
if(TARGET jxc_oplog)
  install(TARGETS jxc_oplog LIBRARY DESTINATION libexec/jxc PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
# The SQL the set-up installs on the server (the backup function, the logins
# of the operators and the rights they hold, the listing of names), beside it as it expects.
file(GLOB JXC_SERVER_SQL CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/*.sql)
install(FILES ${JXC_SERVER_SQL} DESTINATION libexec/jxc)
install(PROGRAMS ${JXC_PKG_DIR}/jxc-server DESTINATION bin)
install(DIRECTORY ${JXC_TEMPLATES_DIR}/ DESTINATION share/jxc)
install(DIRECTORY ${JXC_MANUAL_DIR}/ DESTINATION share/jxc/manual
        PATTERN shots.stamp EXCLUDE PATTERN shots.log EXCLUDE)
install(FILES ${JXC_PKG_DIR}/${JXC_ID}.desktop DESTINATION share/applications)
install(FILES ${JXC_PKG_OUT}/${JXC_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${JXC_PKG_DIR}/icons/jxc.svg DESTINATION share/icons/hicolor/scalable/apps RENAME ${JXC_ID}.svg)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${JXC_PKG_DIR}/icons/jxc-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME ${JXC_ID}.png)
endforeach()
install(FILES ${JXC_PKG_OUT}/jxc.1.gz ${JXC_PKG_OUT}/jxc-server.1.gz DESTINATION share/man/man1)
install(FILES ${JXC_PKG_DIR}/copyright ${JXC_PKG_OUT}/changelog.gz DESTINATION share/doc/jxc)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME jxc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${JXC_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "岚栎进销存精简版 (jxc)：小型商贸企业的进销存管理")
set(CPACK_PACKAGE_DESCRIPTION "记录采购进货、销售出货、库存和往来收付款，打印单据和报表。\n账套保存在每个用户自己的文件夹（~/.local/share/jxc）中，\n也可以由局域网中的 PostgreSQL 服务器共享；jxc-server 命令设置这样的服务器。")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program loads at run time besides its linked libraries: the SQL
# drivers of both engines, Qt's Chinese texts, a Chinese font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n, fonts-noto-cjk")
# The server's tools are not needed on a workstation; jxc-server installs
# the server itself when it is run as root on a machine without one.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql, postgresql-client")
# Opening an exported workbook, a printout's PDF or the import template
# goes through the desktop's own opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
