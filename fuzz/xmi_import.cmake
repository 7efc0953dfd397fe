# XMI files through the import session and the generation of Zorvane files.
qz_add_fuzz(xmi_import LIBS qz_umlimport)
