# Copies each of FILES from FROM to TO where it is there, and removes the
# copy of one that is not, so that no picture of an earlier run stands in.
file(MAKE_DIRECTORY "${TO}")
foreach(file ${FILES})
  if(EXISTS "${FROM}/${file}")
    file(COPY_FILE "${FROM}/${file}" "${TO}/${file}" ONLY_IF_DIFFERENT)
  else()
    file(REMOVE "${TO}/${file}")
  endif()
endforeach()
