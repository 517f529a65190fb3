# SHIPDESK_SANITIZE="address;undefined" or "thread" instruments every target.
if(SHIPDESK_SANITIZE)
  string(REPLACE ";" "," _sanitizers "${SHIPDESK_SANITIZE}")
  add_compile_options(-fsanitize=${_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_sanitizers})
endif()
