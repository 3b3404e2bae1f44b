# cmake -DSOURCE=icon.svg -DOUTPUT=wexen-store.ico -DWORK=folder -P make_icon.cmake
# Renders the product drawing at the sizes Windows asks an icon for (small
# and large icons, the taskbar and Start menu at 100 % to 200 %, Explorer's
# large views) and packs them into one .ico, the largest as PNG.
set(sizes 16 20 24 32 40 48 64 256)
file(MAKE_DIRECTORY ${WORK})
set(pngs)
foreach(size IN LISTS sizes)
  execute_process(COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${SOURCE} -o ${WORK}/${size}.png
                  COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND pngs ${WORK}/${size}.png)
endforeach()
execute_process(COMMAND ${CONVERT} ${pngs} ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
