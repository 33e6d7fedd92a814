# One static library per subsystem, its sources found in its folder.
function(lectora_subsystem_library name dir)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h)
  list(FILTER _sources EXCLUDE REGEX "/(tools|icreader_lib)/")
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_precompile_headers(${name} PRIVATE
    <QString> <QStringList> <QVariant> <QDate> <QDateTime> <QSqlQuery> <QSqlDatabase>
    <QWidget> <QDialog>)
endfunction()
