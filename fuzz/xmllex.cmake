qz_add_fuzz(xmllex LIBS qz_xml)
