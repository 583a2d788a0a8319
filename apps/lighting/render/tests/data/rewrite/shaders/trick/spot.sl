light spot(float kw_vireo_offset = 1;)
{
    uniform float intensity=float kw_vireo_variable(kw_vireo_offset+0); // DEFAULT 1
    uniform color lightcolor=color kw_vireo_variable(kw_vireo_offset+1); // DEFAULT 1
    uniform point from=point kw_vireo_variable(kw_vireo_offset+4); // DEFAULT 
    Cl = intensity * lightcolor;
}
