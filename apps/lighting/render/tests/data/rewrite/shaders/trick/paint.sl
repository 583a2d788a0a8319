surface paint(float kw_vireo_offset = 1;)
{
    uniform color Cs=color kw_vireo_variable(kw_vireo_offset+0); // DEFAULT 1
    Ci = Cs;
}
