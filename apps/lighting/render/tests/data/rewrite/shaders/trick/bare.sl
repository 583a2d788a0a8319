surface bare(float kw_vireo_offset = 1;)
{
    Ci = 1;
}
