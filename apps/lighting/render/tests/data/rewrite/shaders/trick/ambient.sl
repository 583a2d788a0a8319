light ambient(float kw_vireo_offset = 1;)
{
    Cl = 0;
}
